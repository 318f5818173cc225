#include "platform/fs/PrivateDirectory.h"

#include "platform/fs/FileStatus.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kestrovane {

namespace {

FileDescriptor requirePrivate(FileSystem& fileSystem, FileDescriptor folder, const std::string& name)
{
    auto status = fileSystem.status(folder.get());
    if (!status.isDirectory())
        throw PosixError(ENOTDIR, "open private folder", name);
    if (status.owner != ::geteuid())
        throw PosixError(EPERM, "open private folder", name);
    return folder;
}

}

FileDescriptor openOrCreatePrivateDirectoryAt(FileSystem& fileSystem, int directory, const std::string& name)
{
    return requirePrivate(fileSystem, fileSystem.openOrCreateDirectoryAt(directory, name, 0700), name);
}

std::optional<FileDescriptor> openPrivateDirectoryIfPresent(FileSystem& fileSystem, int directory, const std::string& name)
{
    auto folder = fileSystem.openAtIfPresent(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (!folder)
        return std::nullopt;
    return requirePrivate(fileSystem, std::move(*folder), name);
}

}
