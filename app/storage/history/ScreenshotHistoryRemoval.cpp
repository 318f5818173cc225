#include "app/storage/history/ScreenshotService.h"

#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/history/ScreenshotError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"

#include <fcntl.h>
#include <unistd.h>

// Removal and trashing of one History file work through descriptors: the History folder is opened
// relative to the storage folder's descriptor and the file relative to the folder, neither following a
// link, and each must be the user's own (by the real user id), the file a regular file with one link.
// Comparing device, inode and generation by descriptor and by name tells a name that was replaced in
// between. Descriptors close on every path as their owners go.

namespace kestrovane {

namespace {

using LeaseError = SharedRecoveryProcessLease::LeaseError;

struct OpenedStatus {
    FileStatus byDescriptor;
    FileStatus byName;
};

// Both statuses, or saveFailed when either cannot be taken.
OpenedStatus statusesOf(FileSystem& fileSystem, int fd, int folder, const std::string& name)
{
    try {
        return { fileSystem.status(fd), fileSystem.statusAt(folder, name) };
    } catch (const std::exception&) {
        throw ScreenshotError::saveFailed();
    }
}

bool isOwnedByUser(const FileStatus& status)
{
    return status.owner == ::getuid();
}

}

std::filesystem::path ScreenshotService::validatedOwnedHistoryCandidate(const std::filesystem::path& url) const
{
    const std::filesystem::path candidate = standardizedFilePath(url.string());
    const std::filesystem::path history = standardizedFilePath(historyDirectoryURL(false, nullptr).string());
    const std::string name = candidate.filename().string();
    if (candidate.parent_path() != history || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        throw ScreenshotError::saveFailed();
    return candidate;
}

int ScreenshotService::leaseRootDescriptor(SharedRecoveryProcessLease& lease)
{
    lease.requireMutationOwnership();
    const int root = lease.rootDescriptor();
    if (root < 0)
        throw LeaseError(LeaseError::Kind::unavailable);
    return root;
}

std::optional<FileDescriptor> ScreenshotService::openStorageDirectoryIfPresent() const
{
    return m_environment.fileSystem.openAtIfPresent(AT_FDCWD, m_environment.storageDirectory.string(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool ScreenshotService::removeOwnedHistoryItem(const std::filesystem::path& url, SharedRecoveryProcessLease* lease) const
{
    return removeOwnedHistoryItem(url, lease, FolderSync::afterRemoval);
}

bool ScreenshotService::removeOwnedHistoryItem(const std::filesystem::path& url, SharedRecoveryProcessLease* lease, FolderSync sync) const
{
    const auto name = validatedOwnedHistoryCandidate(url).filename().string();
    if (lease)
        return removeOwnedHistoryEntry(name, leaseRootDescriptor(*lease), sync);
    const auto root = openStorageDirectoryIfPresent();
    return root && removeOwnedHistoryEntry(name, root->get(), sync);
}

std::optional<std::filesystem::path> ScreenshotService::trashOwnedHistoryItem(const std::filesystem::path& url, SharedRecoveryProcessLease* lease) const
{
    return trashOwnedHistoryItem(url, lease, m_environment.trash);
}

std::optional<std::filesystem::path> ScreenshotService::trashOwnedHistoryItem(const std::filesystem::path& url, SharedRecoveryProcessLease* lease,
    const Trash& trash) const
{
    const auto candidate = validatedOwnedHistoryCandidate(url);
    if (lease)
        return trashOwnedHistoryEntry(candidate, leaseRootDescriptor(*lease), trash);
    const auto root = openStorageDirectoryIfPresent();
    if (!root)
        return std::nullopt;
    return trashOwnedHistoryEntry(candidate, root->get(), trash);
}

std::optional<FileDescriptor> ScreenshotService::openValidatedHistoryDirectory(int fromRootDescriptor) const
{
    auto& fileSystem = m_environment.fileSystem;
    // A link or any failure but absence is the file system's error, as it reports it.
    auto folder = fileSystem.openAtIfPresent(fromRootDescriptor, historyDirectoryName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (!folder)
        return std::nullopt;
    const auto status = statusesOf(fileSystem, folder->get(), fromRootDescriptor, historyDirectoryName);
    if (!status.byDescriptor.isDirectory() || !isOwnedByUser(status.byDescriptor) || !status.byDescriptor.sameIdentity(status.byName))
        throw ScreenshotError::saveFailed();
    return folder;
}

std::optional<FileDescriptor> ScreenshotService::openValidatedOwnedHistoryFile(const std::string& name, int historyDescriptor) const
{
    auto& fileSystem = m_environment.fileSystem;
    std::optional<FileDescriptor> file;
    try {
        // Non-blocking, so that a FIFO put in the folder cannot hold the open.
        file = fileSystem.openAtIfPresent(historyDescriptor, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } catch (const PosixError&) {
        throw ScreenshotError::saveFailed();
    }
    if (!file)
        return std::nullopt;
    const auto status = statusesOf(fileSystem, file->get(), historyDescriptor, name);
    const auto& opened = status.byDescriptor;
    if (!opened.isRegularFile() || !isOwnedByUser(opened) || opened.linkCount != 1 || !opened.sameIdentity(status.byName))
        throw ScreenshotError::saveFailed();
    return file;
}

bool ScreenshotService::removeOwnedHistoryEntry(const std::string& name, int fromRootDescriptor, FolderSync sync) const
{
    auto& fileSystem = m_environment.fileSystem;
    const auto folder = openValidatedHistoryDirectory(fromRootDescriptor);
    if (!folder)
        return false;
    if (!openValidatedOwnedHistoryFile(name, folder->get()))
        return false;
    try {
        fileSystem.unlinkAt(folder->get(), name);
    } catch (const PosixError& error) {
        if (error.errorNumber() == ENOENT)
            return false;
        throw ScreenshotError::saveFailed();
    }
    // The removal is durable once the folder is.
    if (sync == FolderSync::afterRemoval)
        fileSystem.sync(folder->get());
    return true;
}

std::optional<std::filesystem::path> ScreenshotService::trashOwnedHistoryEntry(const std::filesystem::path& url, int fromRootDescriptor,
    const Trash& trash) const
{
    auto& fileSystem = m_environment.fileSystem;
    const std::string name = url.filename().string();
    const auto folder = openValidatedHistoryDirectory(fromRootDescriptor);
    if (!folder)
        return std::nullopt;
    const auto file = openValidatedOwnedHistoryFile(name, folder->get());
    if (!file)
        return std::nullopt;
    FileStatus before;
    try {
        before = fileSystem.status(file->get());
    } catch (const std::exception&) {
        throw ScreenshotError::saveFailed();
    }
    auto trashed = trash(url);
    // The file must have left its place: its name is gone or names another file now.
    std::optional<FileStatus> after;
    try {
        after = fileSystem.statusAtIfPresent(folder->get(), name);
    } catch (const std::exception&) {
        return trashed;
    }
    if (after && after->device == before.device && after->inode == before.inode)
        throw ScreenshotError::saveFailed();
    return trashed;
}

}
