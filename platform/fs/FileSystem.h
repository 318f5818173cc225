#pragma once

#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FileStatus.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <type_traits>
#include <vector>

namespace kestrovane {

// The system calls the FileSystem makes, named so that a test can make one of them fail.
enum class FileCall {
    open,
    makeDirectory,
    unlink,
    rename,
    renameNoReplace,
    renameExchange,
    link,
    sync,
    duplicate,
    lock,
    changeMode,
    truncate,
    read,
    write,
    status,
    descriptorPath,
    listAttributes,
    attributeSize,
    readAttribute,
    accessControl,
    readDirectory,
    clone,
    removeAttribute,
    writeAttribute,
    changeOwner,
    inodeFlags,
    symbolicLink,
    copyRange,
};

const char* fileCallName(FileCall);

// Whether a renameat2 failure means that the file system has no such rename mode rather than that
// this rename failed: EINVAL (NFS, CIFS and many FUSE mounts), EOPNOTSUPP or ENOSYS.
bool isUnsupportedRenameFlagError(int errorNumber);

// Whether a status record carries the generation (one more system call, name_to_handle_at). The
// generation only tells an object from a later one that was given its freed inode number; while a
// descriptor holds an object open its inode is not freed, so no other object can have its device and
// inode. A record that is only compared with one of an object held open throughout may leave it out
// (generation 0); both records of such a comparison are then taken without it.
enum class StatusGeneration { read, notNeeded };

struct DirectoryEntry {
    std::string name;
    unsigned char type = 0; // d_type: DT_DIR, DT_REG, DT_LNK, ... or DT_UNKNOWN

    bool operator==(const DirectoryEntry&) const = default;
};

// Descriptor-relative file access. Every operation makes the real call and throws PosixError (with
// the call's errno) when it fails; names are single components or paths resolved against the
// folder descriptor, and nothing here follows a final symbolic link unless the caller's open flags
// ask for it.
//
// The two protected hooks are the seam through which tests make a chosen call fail with a chosen
// errno, or report status flags that Linux never sets; the production instance is real().
class FileSystem {
public:
    static FileSystem& real();

    FileSystem() = default;
    virtual ~FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    FileDescriptor openAt(int directory, const std::string& name, int flags, mode_t mode = 0);
    // As openAt, but ENOENT gives nothing.
    std::optional<FileDescriptor> openAtIfPresent(int directory, const std::string& name, int flags, mode_t mode = 0);
    // Opens an absolute path that must hold no symbolic link in any component (openat2 with
    // RESOLVE_NO_SYMLINKS): ELOOP when one does, ENOSYS on a kernel older than 5.6.
    FileDescriptor openWithoutLinks(const std::filesystem::path& path, int flags);
    void makeDirectoryAt(int directory, const std::string& name, mode_t mode);
    // Opens a folder without following a link; a missing one is created with exactly the mode,
    // whatever the umask (a racing creator is fine, and its folder keeps its mode), and the parent
    // flushed so that the new entry survives a crash.
    FileDescriptor openOrCreateDirectoryAt(int directory, const std::string& name, mode_t mode);
    // Opens a folder by path, creating what is missing below the deepest folder that exists, one level
    // at a time as openOrCreateDirectoryAt does. The folders that exist are opened as a path walk
    // finds them, links included, and keep their modes.
    FileDescriptor openOrCreateDirectories(const std::filesystem::path& folder, mode_t mode);
    void unlinkAt(int directory, const std::string& name, int flags = 0);
    // rename(2) semantics: replaces an existing target. Use only where replacing is the point.
    void renameAt(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName);
    // Fails with EEXIST when the target exists; EINVAL where the file system has no such rename.
    void renameNoReplace(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName);
    // Swaps two existing entries atomically.
    void renameExchange(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName);
    void linkAt(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName);
    // Creates a symbolic link storing the destination exactly as given (symlinkat(2)); EEXIST when the
    // name is taken, whatever is there.
    void symbolicLinkAt(const std::string& destination, int directory, const std::string& name);
    // Gives the open file one more name, whatever names it has now: the object linked is the one the
    // descriptor holds, never what a name came to point at since (through /proc/self/fd, so no
    // privilege is needed). Fails as linkat(2) does: EXDEV across file systems, EPERM where the file
    // system has no hard links, EMLINK at its link limit, ENOENT for a file with no name left or
    // without /proc, EEXIST when the name is taken.
    void linkDescriptor(int fd, int toDirectory, const std::string& toName);
    // Virtual so that a test can act at the moment a chosen file or folder is flushed: the descriptor
    // tells it which.
    virtual void sync(int fd);
    FileDescriptor duplicate(int fd);
    // flock(2). With LOCK_NB, answers false when another open file description holds the lock; a
    // blocking request waits without time limit, repeating the call when a signal interrupts it.
    bool lock(int fd, int operation);
    void changeMode(int fd, mode_t mode);
    // Changes the mode of an entry by name without following a final symbolic link: a link fails
    // with EOPNOTSUPP, so a link put in the entry's place never passes the change on to its target.
    // For entries that cannot be opened to change them through a descriptor, such as sockets.
    void changeModeAt(int directory, const std::string& name, mode_t mode);
    void truncate(int fd, off_t length);

    // Reads until the buffer is full or the file ends; answers the count. EINTR is repeated.
    std::size_t readAt(int fd, std::span<char> buffer, off_t offset);
    // Reads from the current offset until the buffer is full or the file ends.
    std::size_t read(int fd, std::span<char> buffer);
    // Writes every byte; a call that writes nothing is EIO. EINTR is repeated.
    void writeAllAt(int fd, std::string_view bytes, off_t offset);
    void write(int fd, std::string_view bytes);
    // One write(2) from the current offset: answers how many bytes it took, which may be fewer than
    // given, or none. EINTR is thrown like any other error, for callers that decide themselves what an
    // interrupted or a short write means. Virtual so that a test can stand in for a file that takes
    // fewer bytes than asked.
    virtual std::size_t writeSome(int fd, std::string_view bytes);
    // Copies until the source ends, through one buffer of bufferSize bytes, writing at the
    // destination's current offset. With a source offset the source is read with positioned reads
    // from there and its own offset stays where it was; without one it is read from its current offset.
    void copyBytes(int from, int to, std::size_t bufferSize, std::optional<off_t> sourceOffset);
    // Copies the rest of the source from its offset to the destination's, in the kernel
    // (copy_file_range), through a buffer where the kernel cannot copy between these two files.
    void copyFileRange(int from, int to);
    // Gives an empty destination the whole source's data: shared with it (FICLONE) where the file
    // system can, else copied as copyFileRange does.
    void copyFileData(int from, int to);

    FileStatus status(int fd, StatusGeneration = StatusGeneration::read);
    FileStatus statusAt(int directory, const std::string& name, StatusGeneration = StatusGeneration::read);
    // As statusAt, but ENOENT gives nothing.
    std::optional<FileStatus> statusAtIfPresent(int directory, const std::string& name, StatusGeneration = StatusGeneration::read);

    // The path the kernel has for an open descriptor. Nothing when it cannot be told for certain (no
    // /proc, a path too long, or an object already removed), so callers use the path they know.
    std::optional<std::filesystem::path> fdPath(int fd);

    // The extended-attribute calls and the access-list read are virtual so that tests can stand in
    // for attribute sets the kernel cannot hold (values beyond 64 KiB, lists that change between two
    // calls).
    //
    // The byte size of the attribute-name list (names with their namespace, "user.x", each ended by
    // a zero byte); 0 on a file system without attributes.
    virtual std::size_t extendedAttributeListSize(int fd);
    // Reads the name list into the buffer and answers its length (ERANGE when it no longer fits).
    virtual std::size_t listExtendedAttributes(int fd, std::span<char> buffer);
    virtual std::size_t extendedAttributeSize(int fd, const std::string& name);
    // Reads a value into the buffer and answers its length (ERANGE when it no longer fits).
    virtual std::size_t readExtendedAttribute(int fd, const std::string& name, std::span<char> buffer);

    // Every name, and one value, read whole.
    std::vector<std::string> extendedAttributeNames(int fd);
    std::string extendedAttribute(int fd, const std::string& name);

    // The access ACL in libacl's external form with its entry count; nothing where the file system
    // keeps no POSIX ACLs. An ACL larger than maximumBytes fails with EIO.
    struct AccessList {
        std::string externalForm;
        std::uint64_t entryCount = 0;
    };
    virtual std::optional<AccessList> accessList(int fd, std::size_t maximumBytes);

    // Removes one extended attribute; ENODATA when there is no such attribute.
    void removeExtendedAttribute(int fd, const std::string& name);
    // Drops the access ACL, leaving the mode bits alone; nothing to do where there is none.
    void removeAccessAcl(int fd);
    // Drops the access ACL and, on a folder, the default ACL that everything created inside would
    // inherit; nothing to do where there are none.
    void removeInheritedAcls(int fd);

    // Creates or replaces one extended attribute.
    void setExtendedAttribute(int fd, const std::string& name, std::string_view value);
    // Sets the access ACL from libacl's external form (as accessList gives it); EINVAL for a form
    // that does not make a valid ACL.
    void setAccessList(int fd, std::string_view externalForm);
    // A folder's default ACL, the one its new entries inherit, as the kernel stores it; nothing when
    // the folder has none or the file system keeps no POSIX ACLs. One larger than maximumBytes
    // fails with EIO.
    std::optional<std::string> defaultAccessList(int fd, std::size_t maximumBytes);
    // Sets a folder's default ACL to a value defaultAccessList gave, or removes it (nothing).
    void setDefaultAccessList(int fd, const std::optional<std::string>& value);

    // The group of an open file; the owner stays.
    void changeGroup(int fd, gid_t group);

    // Sets or clears the no-dump inode flag (excluded from backups). Answers false, changing
    // nothing, where the file system keeps no inode flags.
    bool setNoDump(int fd, bool noDump);

    // Makes `destination` share the data of `source` (FICLONE): no byte is copied. File systems
    // that cannot share extents fail with EOPNOTSUPP, EXDEV, EINVAL or ENOTTY.
    void cloneFile(int destination, int source);

    // Whether the descriptor carries an access list beyond its mode bits: an extended POSIX ACL, a
    // default ACL (folders), or an NFSv4 ACL. A file system without ACL support answers false.
    bool hasExtendedAcl(int fd);
    // Whether the access list grants anything to a named user or group (an ACL_USER or ACL_GROUP
    // entry; POSIX ACLs hold only allow entries).
    bool hasUnsafeAllowAcl(int fd);
    // Whether any access list lets someone in beyond the owner, the owning group and others of the mode
    // bits: a named user or group entry in the access ACL or in a folder's default ACL (which whatever
    // is created inside inherits), or an NFSv4 ACL, which libacl cannot read. A list that cannot be
    // read throws, so that a caller never takes an unread list for a clean one.
    bool hasUnsafeAccessLists(int fd);

    // The entries of an open folder except "." and "..", read from its start through the descriptor
    // itself (which moves its directory offset, as a duplicate's reads would). Reading stops after
    // maximumCount + 1 entries, so that a caller with a limit can tell a folder over it without reading
    // it whole.
    std::vector<DirectoryEntry> listDirectory(int fd, std::size_t maximumCount = SIZE_MAX - 1);

    // The coarse wall clock that file times are taken from (CLOCK_REALTIME_COARSE): a file whose change
    // time is not clearly older than this may still change within the same clock tick unseen.
    virtual FileTime coarseRealTime();

    // Creates a fresh private folder (mode 0700) named prefix + six random characters inside parent.
    std::filesystem::path makeTemporaryDirectory(const std::filesystem::path& parent, const std::string& prefix);

    // Moves an entry to a name that must be free; never replaces what is there (EEXIST). Where the
    // file system has no non-replacing rename, a file is linked and unlinked, and a folder is renamed
    // onto an empty placeholder folder created exclusively at the target name first (a plain rename
    // would replace any empty folder found there); a placeholder the rename did not consume is
    // removed while it is still that empty folder. Across file systems a regular file is moved by
    // CrossDeviceMove: copied exclusively, flushed and verified before the source is unlinked.
    void moveNoReplace(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName);

    // Removes an entry and, for a folder, everything below it, never following a symbolic link (a
    // link is removed, its target left alone). Removes what it can and then throws the first error
    // when anything stayed. A missing entry is not an error.
    void removeTreeNoFollow(int directory, const std::string& name);

protected:
    // An errno with which the named call fails instead of being made; 0 makes the call.
    virtual int injectedError(FileCall, std::string_view name);
    // Flags added to every status record.
    virtual std::uint32_t injectedFlags(const FileStatus&);
    // Whether status records keep the birth time the kernel reports; false stands for the file
    // systems that report none (NFS, many FUSE and overlay mounts).
    virtual bool reportsBirthTimes();

private:
    template <typename Call>
    auto invoke(FileCall call, std::string_view name, Call&& function) -> decltype(function())
    {
        if (int error = injectedError(call, name)) {
            errno = error;
            using Result = decltype(function());
            if constexpr (std::is_pointer_v<Result>)
                return nullptr;
            else
                return static_cast<Result>(-1);
        }
        return function();
    }

    // A failed write or flush names the file the kernel has for the descriptor, as the calls that
    // take a name do, so that a full volume says which file did not fit.
    [[noreturn]] void failOnDescriptor(const char* operation, int fd);
    std::size_t readLoop(int fd, std::span<char> buffer, std::optional<off_t> offset);
    void writeLoop(int fd, std::string_view bytes, std::optional<off_t> offset);
    std::uint64_t generationAt(int directory, const char* name, int flags);
    FileStatus finishStatus(FileStatus);
    void moveDirectoryOntoPlaceholder(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName);
    void removeEntry(int directory, const std::string& name, std::exception_ptr& firstError);
};

}
