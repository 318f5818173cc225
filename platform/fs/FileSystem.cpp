#include "platform/fs/FileSystem.h"

#include "platform/fs/PosixError.h"

#include <climits>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace kestrovane {

namespace {

struct CallName {
    FileCall call;
    const char* name;
};

constexpr CallName callNames[] = {
    { FileCall::open, "open" },
    { FileCall::makeDirectory, "makeDirectory" },
    { FileCall::unlink, "unlink" },
    { FileCall::rename, "rename" },
    { FileCall::renameNoReplace, "renameNoReplace" },
    { FileCall::renameExchange, "renameExchange" },
    { FileCall::link, "link" },
    { FileCall::sync, "sync" },
    { FileCall::duplicate, "duplicate" },
    { FileCall::lock, "lock" },
    { FileCall::changeMode, "changeMode" },
    { FileCall::truncate, "truncate" },
    { FileCall::read, "read" },
    { FileCall::write, "write" },
    { FileCall::status, "status" },
    { FileCall::descriptorPath, "descriptorPath" },
    { FileCall::listAttributes, "listAttributes" },
    { FileCall::attributeSize, "attributeSize" },
    { FileCall::readAttribute, "readAttribute" },
    { FileCall::accessControl, "accessControl" },
    { FileCall::readDirectory, "readDirectory" },
    { FileCall::clone, "clone" },
    { FileCall::removeAttribute, "removeAttribute" },
    { FileCall::writeAttribute, "writeAttribute" },
    { FileCall::changeOwner, "changeOwner" },
    { FileCall::inodeFlags, "inodeFlags" },
    { FileCall::symbolicLink, "symbolicLink" },
    { FileCall::copyRange, "copyRange" },
};

constexpr std::size_t plainCopyBufferSize = 1 << 20;

// Whether copy_file_range cannot serve this pair at all (another volume type, an old kernel, a file
// system without it), as opposed to a failure of this copy.
bool needsPlainCopy(int errorNumber)
{
    return errorNumber == EXDEV || errorNumber == ENOSYS || errorNumber == EOPNOTSUPP || errorNumber == EINVAL;
}

// Whether FICLONE cannot share these files' extents, as opposed to a failure of the files.
bool cannotShareExtents(int errorNumber)
{
    return errorNumber == EOPNOTSUPP || errorNumber == EXDEV || errorNumber == EINVAL || errorNumber == ENOTTY || errorNumber == ENOSYS;
}

[[noreturn]] void fail(const char* operation, const std::string& name = {})
{
    int error = errno;
    throw PosixError(error, operation, name);
}

}

const char* fileCallName(FileCall call)
{
    for (const auto& entry : callNames) {
        if (entry.call == call)
            return entry.name;
    }
    return "unknown";
}

bool isUnsupportedRenameFlagError(int errorNumber)
{
    return errorNumber == EINVAL || errorNumber == EOPNOTSUPP || errorNumber == ENOSYS;
}

FileSystem& FileSystem::real()
{
    static FileSystem instance;
    return instance;
}

int FileSystem::injectedError(FileCall, std::string_view)
{
    return 0;
}

std::uint32_t FileSystem::injectedFlags(const FileStatus&)
{
    return 0;
}

bool FileSystem::reportsBirthTimes()
{
    return true;
}

FileDescriptor FileSystem::openAt(int directory, const std::string& name, int flags, mode_t mode)
{
    int fd = invoke(FileCall::open, name, [&] { return ::openat(directory, name.c_str(), flags, mode); });
    if (fd < 0)
        fail("open", name);
    return FileDescriptor(fd);
}

std::optional<FileDescriptor> FileSystem::openAtIfPresent(int directory, const std::string& name, int flags, mode_t mode)
{
    int fd = invoke(FileCall::open, name, [&] { return ::openat(directory, name.c_str(), flags, mode); });
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        fail("open", name);
    }
    return FileDescriptor(fd);
}

FileDescriptor FileSystem::openWithoutLinks(const std::filesystem::path& path, int flags)
{
    open_how how {};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    int fd = invoke(FileCall::open, path.native(),
        [&] { return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how)); });
    if (fd < 0)
        fail("open", path.native());
    return FileDescriptor(fd);
}

void FileSystem::makeDirectoryAt(int directory, const std::string& name, mode_t mode)
{
    if (invoke(FileCall::makeDirectory, name, [&] { return ::mkdirat(directory, name.c_str(), mode); }) != 0)
        fail("create folder", name);
}

void FileSystem::unlinkAt(int directory, const std::string& name, int flags)
{
    if (invoke(FileCall::unlink, name, [&] { return ::unlinkat(directory, name.c_str(), flags); }) != 0)
        fail("remove", name);
}

void FileSystem::renameAt(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName)
{
    if (invoke(FileCall::rename, fromName,
            [&] { return ::renameat(fromDirectory, fromName.c_str(), toDirectory, toName.c_str()); }) != 0)
        fail("rename", fromName);
}

void FileSystem::renameNoReplace(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName)
{
    if (invoke(FileCall::renameNoReplace, fromName, [&] {
            return ::renameat2(fromDirectory, fromName.c_str(), toDirectory, toName.c_str(), RENAME_NOREPLACE);
        }) != 0)
        fail("rename exclusively", fromName);
}

void FileSystem::renameExchange(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName)
{
    if (invoke(FileCall::renameExchange, fromName, [&] {
            return ::renameat2(fromDirectory, fromName.c_str(), toDirectory, toName.c_str(), RENAME_EXCHANGE);
        }) != 0)
        fail("swap", fromName);
}

void FileSystem::linkAt(int fromDirectory, const std::string& fromName, int toDirectory, const std::string& toName)
{
    if (invoke(FileCall::link, fromName,
            [&] { return ::linkat(fromDirectory, fromName.c_str(), toDirectory, toName.c_str(), 0); }) != 0)
        fail("link", fromName);
}

void FileSystem::symbolicLinkAt(const std::string& destination, int directory, const std::string& name)
{
    if (invoke(FileCall::symbolicLink, name, [&] { return ::symlinkat(destination.c_str(), directory, name.c_str()); }) != 0)
        fail("symlink", name);
}

void FileSystem::linkDescriptor(int fd, int toDirectory, const std::string& toName)
{
    auto held = "/proc/self/fd/" + std::to_string(fd);
    if (invoke(FileCall::link, toName, [&] { return ::linkat(AT_FDCWD, held.c_str(), toDirectory, toName.c_str(), AT_SYMLINK_FOLLOW); })
        != 0)
        fail("link", toName);
}

void FileSystem::sync(int fd)
{
    if (invoke(FileCall::sync, {}, [&] { return ::fsync(fd); }) != 0)
        failOnDescriptor("flush", fd);
}

void FileSystem::failOnDescriptor(const char* operation, int fd)
{
    int error = errno;
    auto path = fdPath(fd);
    throw PosixError(error, operation, path ? path->native() : std::string());
}

FileDescriptor FileSystem::duplicate(int fd)
{
    int copy = invoke(FileCall::duplicate, {}, [&] { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); });
    if (copy < 0)
        fail("duplicate descriptor");
    return FileDescriptor(copy);
}

bool FileSystem::lock(int fd, int operation)
{
    for (;;) {
        if (invoke(FileCall::lock, {}, [&] { return ::flock(fd, operation); }) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if ((operation & LOCK_NB) && errno == EWOULDBLOCK)
            return false;
        fail("lock");
    }
}

void FileSystem::changeGroup(int fd, gid_t group)
{
    if (invoke(FileCall::changeOwner, {}, [&] { return ::fchown(fd, static_cast<uid_t>(-1), group); }) != 0)
        fail("change group");
}

bool FileSystem::setNoDump(int fd, bool noDump)
{
    // The kernel reads and writes these flags as an int, whatever the ioctl's declared type says.
    int flags = 0;
    if (invoke(FileCall::inodeFlags, {}, [&] { return ::ioctl(fd, FS_IOC_GETFLAGS, &flags); }) != 0) {
        if (errno == ENOTTY || errno == EOPNOTSUPP || errno == ENOTSUP || errno == EINVAL)
            return false;
        fail("read inode flags");
    }
    int wanted = noDump ? (flags | FS_NODUMP_FL) : (flags & ~FS_NODUMP_FL);
    if (wanted == flags)
        return true;
    if (invoke(FileCall::inodeFlags, {}, [&] { return ::ioctl(fd, FS_IOC_SETFLAGS, &wanted); }) != 0) {
        if (errno == ENOTTY || errno == EOPNOTSUPP || errno == ENOTSUP || errno == EINVAL)
            return false;
        fail("set inode flags");
    }
    return true;
}

void FileSystem::changeMode(int fd, mode_t mode)
{
    if (invoke(FileCall::changeMode, {}, [&] { return ::fchmod(fd, mode); }) != 0)
        fail("change permissions");
}

void FileSystem::changeModeAt(int directory, const std::string& name, mode_t mode)
{
    if (invoke(FileCall::changeMode, name, [&] { return ::fchmodat(directory, name.c_str(), mode, AT_SYMLINK_NOFOLLOW); }) != 0)
        fail("change permissions", name);
}

void FileSystem::truncate(int fd, off_t length)
{
    if (invoke(FileCall::truncate, {}, [&] { return ::ftruncate(fd, length); }) != 0)
        fail("truncate");
}

std::size_t FileSystem::readLoop(int fd, std::span<char> buffer, std::optional<off_t> offset)
{
    std::size_t total = 0;
    while (total < buffer.size()) {
        ssize_t count = invoke(FileCall::read, {}, [&] {
            auto* data = buffer.data() + total;
            auto size = buffer.size() - total;
            return offset ? ::pread(fd, data, size, *offset + static_cast<off_t>(total)) : ::read(fd, data, size);
        });
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail("read");
        }
        if (count == 0)
            break;
        total += static_cast<std::size_t>(count);
    }
    return total;
}

void FileSystem::writeLoop(int fd, std::string_view bytes, std::optional<off_t> offset)
{
    std::size_t total = 0;
    while (total < bytes.size()) {
        ssize_t count = invoke(FileCall::write, {}, [&] {
            const auto* data = bytes.data() + total;
            auto size = bytes.size() - total;
            return offset ? ::pwrite(fd, data, size, *offset + static_cast<off_t>(total)) : ::write(fd, data, size);
        });
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failOnDescriptor("write", fd);
        }
        if (count == 0) {
            errno = EIO;
            failOnDescriptor("write", fd);
        }
        total += static_cast<std::size_t>(count);
    }
}

std::size_t FileSystem::writeSome(int fd, std::string_view bytes)
{
    ssize_t count = invoke(FileCall::write, {}, [&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (count < 0)
        failOnDescriptor("write", fd);
    return static_cast<std::size_t>(count);
}

std::size_t FileSystem::readAt(int fd, std::span<char> buffer, off_t offset)
{
    return readLoop(fd, buffer, offset);
}

std::size_t FileSystem::read(int fd, std::span<char> buffer)
{
    return readLoop(fd, buffer, std::nullopt);
}

void FileSystem::writeAllAt(int fd, std::string_view bytes, off_t offset)
{
    writeLoop(fd, bytes, offset);
}

void FileSystem::write(int fd, std::string_view bytes)
{
    writeLoop(fd, bytes, std::nullopt);
}

void FileSystem::cloneFile(int destination, int source)
{
    if (invoke(FileCall::clone, {}, [&] { return ::ioctl(destination, FICLONE, source); }) != 0)
        fail("clone");
}

void FileSystem::copyBytes(int from, int to, std::size_t bufferSize, std::optional<off_t> sourceOffset)
{
    std::vector<char> buffer(bufferSize);
    for (;;) {
        auto count = readLoop(from, buffer, sourceOffset);
        if (count == 0)
            return;
        write(to, std::string_view(buffer.data(), count));
        if (sourceOffset)
            *sourceOffset += static_cast<off_t>(count);
    }
}

void FileSystem::copyFileRange(int from, int to)
{
    for (bool first = true;; first = false) {
        const auto copied = invoke(FileCall::copyRange, {}, [&] { return ::copy_file_range(from, nullptr, to, nullptr, SSIZE_MAX, 0); });
        if (copied > 0)
            continue;
        if (copied == 0)
            return;
        if (errno == EINTR)
            continue;
        if (first && needsPlainCopy(errno))
            return copyBytes(from, to, plainCopyBufferSize, std::nullopt);
        failOnDescriptor("copy file", to);
    }
}

void FileSystem::copyFileData(int from, int to)
{
    if (invoke(FileCall::clone, {}, [&] { return ::ioctl(to, FICLONE, from); }) == 0)
        return;
    if (!cannotShareExtents(errno))
        failOnDescriptor("clone", to);
    copyFileRange(from, to);
}

std::optional<std::filesystem::path> FileSystem::fdPath(int fd)
{
    char buffer[4096];
    auto link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t length = invoke(FileCall::descriptorPath, {}, [&] { return ::readlink(link.c_str(), buffer, sizeof buffer); });
    // A result that fills the buffer may have been cut short; one marked deleted names no entry.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer || buffer[0] != '/')
        return std::nullopt;
    std::string_view path(buffer, static_cast<std::size_t>(length));
    if (path.ends_with(" (deleted)"))
        return std::nullopt;
    return std::filesystem::path(std::string(path));
}

}
