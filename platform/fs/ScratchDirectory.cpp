#include "platform/fs/ScratchDirectory.h"

#include "platform/fs/FileSystem.h"
#include "platform/paths/Paths.h"

#include <cerrno>
#include <unistd.h>

namespace kestrovane {

namespace {

std::string describe(ScratchDirectoryError::Reason reason, const std::filesystem::path& folder)
{
    const std::string quoted = "\"" + folder.string() + "\"";
    switch (reason) {
    case ScratchDirectoryError::Reason::anotherOwner:
        return "The scratch folder " + quoted + " belongs to another user.";
    case ScratchDirectoryError::Reason::notAFolder:
        return "The scratch folder " + quoted + " is a link or a file, not a folder.";
    case ScratchDirectoryError::Reason::writableByOthers:
        return "The scratch folder " + quoted + " can be changed by other users.";
    case ScratchDirectoryError::Reason::unsafeParent:
        return "The folder " + quoted + " that holds the scratch folder can be changed by other users.";
    }
    return {};
}

// A folder above ours that another user owns could have our folder renamed away under us, whatever
// its mode says.
void requireSafeParent(FileSystem& fileSystem, int parent, const std::filesystem::path& path, const OwnerOnlyWrite& rule)
{
    const auto status = fileSystem.status(parent);
    const bool trustedOwner = status.owner == ::geteuid() || status.owner == 0;
    if (!trustedOwner || !rule.holdsAbove(status.mode, status.owner, status.group))
        throw ScratchDirectoryError(ScratchDirectoryError::Reason::unsafeParent, path);
}

FileDescriptor openOrCreate(FileSystem& fileSystem, int parent, const std::filesystem::path& folder)
{
    try {
        return fileSystem.openOrCreateDirectoryAt(parent, folder.filename().string(), 0700);
    } catch (const PosixError& error) {
        // O_NOFOLLOW | O_DIRECTORY: a link gives ELOOP, a file ENOTDIR.
        if (error.errorNumber() == ELOOP || error.errorNumber() == ENOTDIR)
            throw ScratchDirectoryError(ScratchDirectoryError::Reason::notAFolder, folder);
        throw PosixError(error.errorNumber(), "open scratch folder", folder.string());
    }
}

void requireOwn(FileSystem& fileSystem, int descriptor, const std::filesystem::path& folder, const OwnerOnlyWrite& rule)
{
    const auto status = fileSystem.status(descriptor);
    if (!status.isDirectory())
        throw ScratchDirectoryError(ScratchDirectoryError::Reason::notAFolder, folder);
    if (status.owner != ::geteuid())
        throw ScratchDirectoryError(ScratchDirectoryError::Reason::anotherOwner, folder);
    if (!rule.holds(status.mode, status.group))
        throw ScratchDirectoryError(ScratchDirectoryError::Reason::writableByOthers, folder);
    // Nobody else can have put anything in: only the names could be read. Closing them again is safe.
    if (status.permissions() & 077)
        fileSystem.changeMode(descriptor, status.permissions() & 07700);
}

}

ScratchDirectoryError::ScratchDirectoryError(Reason reason, const std::filesystem::path& folder)
    : PosixError(Described { describe(reason, folder), { { "folder", folder.string() } } }, reason == Reason::notAFolder ? ELOOP : EPERM, "open scratch folder")
    , m_reason(reason)
    , m_folder(folder)
{
}

namespace ScratchDirectory {

Opened open(FileSystem& fileSystem)
{
    return open(fileSystem, Paths::scratchDirectory());
}

Opened open(FileSystem& fileSystem, const std::filesystem::path& folder, const OwnerOnlyWrite& rule)
{
    const auto path = folder.lexically_normal();
    if (!path.is_absolute() || !path.has_filename() || path.filename() == "..")
        throw PosixError(EINVAL, "open scratch folder", folder.string());
    // The folders above are reached as the system resolves them (/tmp may be a link); the last one
    // is then judged by what was opened. Those missing (a fresh home's cache folder) are made, private.
    const auto parentPath = path.parent_path();
    FileDescriptor parent;
    try {
        parent = fileSystem.openOrCreateDirectories(parentPath, 0700);
    } catch (const PosixError& error) {
        throw PosixError(error.errorNumber(), "open the folder of the scratch folder", parentPath.string());
    }
    requireSafeParent(fileSystem, parent.get(), parentPath, rule);
    FileDescriptor descriptor = openOrCreate(fileSystem, parent.get(), path);
    requireOwn(fileSystem, descriptor.get(), path, rule);
    return { path, std::move(descriptor) };
}

}

}
