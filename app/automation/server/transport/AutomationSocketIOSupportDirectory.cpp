#include "app/automation/server/transport/AutomationSocketIO.h"
#include "platform/fs/PosixError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <variant>

namespace kestrovane::AutomationSocketIO {

namespace {


bool sameObject(const FileStatus& first, const FileStatus& second)
{
    return first.device == second.device && first.inode == second.inode;
}

// The folder's entry, created with mode 0700 when it is missing (another creator racing us is fine:
// its folder is checked like any other).
std::variant<FileStatus, SupportDirectoryPreparationResult> entryCreatingIfMissing(const std::string& path, FileSystem& fileSystem)
{
    try {
        if (auto status = fileSystem.statusAtIfPresent(AT_FDCWD, path))
            return *status;
        if (int error = errorNumberOf([&] { fileSystem.makeDirectoryAt(AT_FDCWD, path, 0700); }); error && error != EEXIST)
            return SupportDirectoryPreparationResult::preparationFailed(error);
        return fileSystem.statusAt(AT_FDCWD, path);
    } catch (const PosixError& error) {
        return SupportDirectoryPreparationResult::preparationFailed(error.errorNumber());
    }
}

// The final check: the path must still name the folder that was changed, now private to its owner.
SupportDirectoryPreparationResult finalCheck(const std::string& path, const FileStatus& opened, std::uint32_t expectedOwnerUID, FileSystem& fileSystem)
{
    std::optional<FileStatus> status;
    try {
        status = fileSystem.statusAtIfPresent(AT_FDCWD, path);
    } catch (const PosixError&) {
    }
    if (status && status->isDirectory() && status->owner == expectedOwnerUID && sameObject(*status, opened)
        && (status->mode & 0777) == 0700)
        return SupportDirectoryPreparationResult::prepared();
    return SupportDirectoryPreparationResult::unsafe();
}

}

SupportDirectoryPreparationResult prepareSupportDirectory(const std::filesystem::path& folder, std::uint32_t expectedOwnerUID,
    const std::function<void()>& afterPermissionChange, FileSystem& fileSystem)
{
    const std::string& path = folder.native();
    auto entry = entryCreatingIfMissing(path, fileSystem);
    if (auto* failed = std::get_if<SupportDirectoryPreparationResult>(&entry))
        return *failed;
    const auto& found = std::get<FileStatus>(entry);
    // A link to a folder is refused here: its target may be anyone's.
    if (!found.isDirectory())
        return SupportDirectoryPreparationResult::unsafe();
    if (found.owner != expectedOwnerUID)
        return SupportDirectoryPreparationResult::wrongOwner(found.owner);

    FileDescriptor directory;
    try {
        directory = fileSystem.openAt(AT_FDCWD, path, O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    } catch (const PosixError& error) {
        return error.errorNumber() == ELOOP ? SupportDirectoryPreparationResult::unsafe() : SupportDirectoryPreparationResult::preparationFailed(error.errorNumber());
    }
    FileStatus opened;
    try {
        opened = fileSystem.status(directory.get());
    } catch (const PosixError& error) {
        return SupportDirectoryPreparationResult::preparationFailed(error.errorNumber());
    }
    if (!opened.isDirectory() || !sameObject(opened, found))
        return SupportDirectoryPreparationResult::unsafe();
    if (opened.owner != expectedOwnerUID)
        return SupportDirectoryPreparationResult::wrongOwner(opened.owner);
    // Always, even when the mode is already right: the change through the descriptor is what makes
    // the final check meaningful.
    if (int error = errorNumberOf([&] { fileSystem.changeMode(directory.get(), 0700); }))
        return SupportDirectoryPreparationResult::preparationFailed(error);
    if (afterPermissionChange)
        afterPermissionChange();
    return finalCheck(path, opened, expectedOwnerUID, fileSystem);
}

}
