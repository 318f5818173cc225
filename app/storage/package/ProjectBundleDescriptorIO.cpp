#include "app/storage/package/ProjectBundleDescriptorIO.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/package/ProjectBundleEntryName.h"
#include "app/storage/package/ProjectBundleSecureFileAccess.h"
#include "platform/fs/FileError.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/OpenFlags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace kestrovane {

void refuseSaveDestination()
{
    throw ProjectBundleError::invalidSaveDestination();
}

void requireSameSnapshot(const ProjectBundleDescriptorSnapshot& left, const ProjectBundleDescriptorSnapshot& right)
{
    if (left != right)
        refuseSaveDestination();
}

}

namespace kestrovane::ProjectBundleDescriptorIO {

namespace {

constexpr int regularOpenFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
constexpr int maximumNameAttempts = 10'000;

OpenedEntry openEntry(const std::string& name, int parent, int flags, std::uint32_t requiredType, FileSystem& fileSystem)
{
    requireSafeEntryName(name);
    auto descriptor = fileSystem.openAt(parent, name, flags);
    auto opened = snapshot(descriptor.get(), fileSystem);
    if (opened.fileType() != requiredType)
        refuseSaveDestination();
    if (entrySnapshot(name, parent, fileSystem) != opened)
        refuseSaveDestination();
    return { std::move(descriptor), opened };
}

}

ProjectBundleDescriptorSnapshot snapshot(int descriptor, FileSystem& fileSystem)
{
    return ProjectBundleDescriptorSnapshot::from(fileSystem.status(descriptor));
}

ProjectBundleDescriptorSnapshot pathSnapshotWithoutFollowingSymlink(const std::filesystem::path& path, FileSystem& fileSystem)
{
    ProjectBundleEntryName::requireNoNulByte(path.native());
    return ProjectBundleDescriptorSnapshot::from(fileSystem.statusAt(AT_FDCWD, path.native()));
}

ProjectBundleDescriptorSnapshot entrySnapshot(const std::string& name, int parent, FileSystem& fileSystem)
{
    ProjectBundleEntryName::requireNoNulByte(name);
    return ProjectBundleDescriptorSnapshot::from(fileSystem.statusAt(parent, name));
}

void requireSafeEntryName(std::string_view name)
{
    ProjectBundleEntryName::requireSafeSingleName(name);
}

OpenedEntry openRootDirectory(const std::filesystem::path& path, FileSystem& fileSystem)
{
    ProjectBundleEntryName::requireNoNulByte(path.native());
    auto descriptor = fileSystem.openAt(AT_FDCWD, path.native(), folderOpenFlags);
    auto opened = snapshot(descriptor.get(), fileSystem);
    if (!opened.isDirectory())
        refuseSaveDestination();
    if (!opened.sameExceptSystemBookkeeping(pathSnapshotWithoutFollowingSymlink(path, fileSystem)))
        refuseSaveDestination();
    return { std::move(descriptor), opened };
}

OpenedEntry openDirectoryEntry(const std::string& name, int parent, FileSystem& fileSystem)
{
    return openEntry(name, parent, folderOpenFlags, S_IFDIR, fileSystem);
}

OpenedEntry openRegularEntry(const std::string& name, int parent, FileSystem& fileSystem)
{
    return openEntry(name, parent, regularOpenFlags, S_IFREG, fileSystem);
}

std::string readStableData(int descriptor, const ProjectBundleDescriptorSnapshot& expected, FileSystem& fileSystem)
{
    if (expected.size < 0)
        throw FileError(FileError::Code::fileReadTooLarge);
    std::string bytes(static_cast<std::size_t>(expected.size), '\0');
    // A read that ends early means the file shrank. The loop reports that as EIO itself: a read that
    // returns 0 sets no errno, so whatever an earlier call left there would name the wrong failure.
    if (fileSystem.readAt(descriptor, bytes, 0) != bytes.size())
        throw PosixError(EIO, "read", {});
    char probe = 0;
    std::size_t beyond = 0;
    try {
        beyond = fileSystem.readAt(descriptor, std::span<char>(&probe, 1), static_cast<off_t>(expected.size));
    } catch (const PosixError&) {
        refuseSaveDestination();
    }
    if (beyond != 0)
        refuseSaveDestination();
    if (snapshot(descriptor, fileSystem) != expected)
        refuseSaveDestination();
    return bytes;
}

CreatedEntry createUniqueRegularEntry(const std::string& preferredName, int directory, FileSystem& fileSystem)
{
    for (int attempt = 0; attempt < maximumNameAttempts; ++attempt) {
        auto candidate = ProjectBundleEntryName::numberedCandidate(preferredName, attempt);
        requireSafeEntryName(candidate);
        std::optional<FileDescriptor> descriptor;
        try {
            descriptor = fileSystem.openAt(directory, candidate, exclusiveCreateFlags, 0600);
        } catch (const PosixError& error) {
            if (error.errorNumber() == EEXIST)
                continue;
            throw;
        }
        // The umask may have taken bits from the mode; the file is private and writable whatever it is.
        try {
            fileSystem.changeMode(descriptor->get(), 0600);
        } catch (...) {
            ProjectBundleSecureFileAccess::removeCreatedEntry(candidate, directory, descriptor->get(), fileSystem);
            throw;
        }
        return { std::move(*descriptor), candidate };
    }
    throw FileError(FileError::Code::fileWriteFileExists);
}

void copyBytes(int from, int to, FileSystem& fileSystem)
{
    fileSystem.copyBytes(from, to, copyBufferSize, 0);
}

}
