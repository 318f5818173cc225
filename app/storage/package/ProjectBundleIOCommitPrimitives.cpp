#include "app/storage/package/ProjectBundleIOCommit.h"

#include "app/model/project/ProjectBundleError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Log.h"

#include <fcntl.h>

namespace kestrovane::ProjectBundleIO {

const Log& projectBundleAtomicLogger()
{
    static const Log log("ProjectBundleAtomicCommit");
    return log;
}

void renameEntry(const std::string& name, int directory, const std::string& targetName, int targetDirectory, AtomicRenameMode mode,
    FileSystem& fileSystem)
{
    if (mode == AtomicRenameMode::exclusive)
        fileSystem.renameNoReplace(directory, name, targetDirectory, targetName);
    else
        fileSystem.renameExchange(directory, name, targetDirectory, targetName);
}

FileDescriptor openDirectoryDescriptor(const Url& url, FileSystem& fileSystem)
{
    auto descriptor = fileSystem.openAt(AT_FDCWD, url.path(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    if (!directoryIdentity(descriptor.get(), fileSystem))
        throw ProjectBundleError::invalidSaveDestination();
    return descriptor;
}

void synchronizeDirectoryDescriptor(int directory, FileSystem& fileSystem)
{
    fileSystem.sync(directory);
}

bool isUnsupportedAtomicRenameError(const std::exception& error)
{
    auto posix = dynamic_cast<const PosixError*>(&error);
    return posix && isUnsupportedRenameFlagError(posix->errorNumber());
}

}
