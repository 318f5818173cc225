#include "app/storage/durable/DurableOutputFile.h"

#include "app/storage/durable/ExportError.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"

#include <fcntl.h>

namespace kestrovane::DurableOutputFile {

namespace {

using Version = RegularCommitFileVersion;

std::optional<Version> regularEntryVersionOnce(const std::string& name, int directory, bool readsContent, FileSystem& fileSystem)
{
    auto initialStatus = fileSystem.statusAtIfPresent(directory, name);
    if (!initialStatus)
        return std::nullopt;
    auto initial = Version::from(*initialStatus);
    // Callers compare the file type: a link or a folder is reported as itself and never opened.
    if (!initialStatus->isRegularFile())
        return initial;
    auto file = fileSystem.openAt(directory, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    auto captured = Version::captureOnce(file.get(), readsContent, fileSystem);
    auto final = Version::from(fileSystem.statusAt(directory, name));
    captured.requireStableReadback(initial, final);
    return captured;
}

}

std::string regularEntryName(const std::filesystem::path& url)
{
    auto name = url.filename().string();
    if (name.empty() || name == "." || name == "..")
        throw ExportError::invalidOutputDestination();
    return name;
}

FileDescriptor openRegularCommitDirectory(const std::filesystem::path& url, FileSystem& fileSystem)
{
    auto directory = fileSystem.openAt(AT_FDCWD, url.string(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    regularDirectoryIdentity(directory.get(), fileSystem);
    return directory;
}

DurableTemporaryIdentity regularDirectoryIdentity(int directory, FileSystem& fileSystem)
{
    auto status = fileSystem.status(directory);
    if (!status.isDirectory())
        throw ExportError::invalidOutputDestination();
    return DurableTemporaryIdentity::of(status);
}

std::optional<DurableTemporaryIdentity> regularEntryIdentity(const std::string& name, int directory, FileSystem& fileSystem)
{
    auto status = fileSystem.statusAtIfPresent(directory, name);
    if (!status)
        return std::nullopt;
    return DurableTemporaryIdentity::of(*status);
}

std::optional<std::uint32_t> regularEntryFlags(const std::string& name, int directory, FileSystem& fileSystem)
{
    auto status = fileSystem.statusAtIfPresent(directory, name);
    if (!status)
        return std::nullopt;
    return status->flags;
}

std::optional<RegularCommitFileVersion> regularEntryVersion(const std::string& name, int directory, bool readsContent, FileSystem& fileSystem)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return regularEntryVersionOnce(name, directory, readsContent, fileSystem);
        } catch (const DurableFileReadbackError&) {
            if (attempt >= RegularCommitFileVersion::attemptsPerCapture)
                throw;
        }
    }
}

void regularSyncFile(const std::string& name, int directory, const RegularCommitFileVersion& expectedVersion, FileSystem& fileSystem)
{
    auto file = fileSystem.openAt(directory, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    // Only the very file that was proved is flushed, and it must still be that file afterwards.
    if (Version::capture(file.get(), fileSystem) != expectedVersion)
        throw ExportError::invalidOutputDestination();
    fileSystem.sync(file.get());
    if (Version::capture(file.get(), fileSystem) != expectedVersion)
        throw ExportError::invalidOutputDestination();
    auto byName = regularEntryVersion(name, directory, true, fileSystem);
    if (!byName || *byName != expectedVersion)
        throw ExportError::invalidOutputDestination();
}

void regularRenameExclusive(const std::string& fromName, int fromDirectory, const std::string& toName, int toDirectory, FileSystem& fileSystem)
{
    fileSystem.renameNoReplace(fromDirectory, fromName, toDirectory, toName);
}

void regularSyncDirectory(int directory, FileSystem& fileSystem)
{
    fileSystem.sync(directory);
}

bool isUnsupportedExclusiveRenameError(const std::exception& error)
{
    auto posix = dynamic_cast<const PosixError*>(&error);
    if (!posix)
        return false;
    switch (posix->errorNumber()) {
    case ENOTSUP:
    case ENOSYS:
    case EINVAL:
    case EXDEV:
    case EROFS:
        return true;
    default:
        return false;
    }
}

bool regularCommitLeftNamespaceUnchanged(const std::optional<RegularCommitFileVersion>& expectedDestinationVersion,
    const std::string& outputName, int outputParentFD, const std::optional<std::string>& recoveryName,
    const DurableTemporaryIdentity& temporaryIdentity, const std::string& temporaryName, int temporaryParentFD, FileSystem& fileSystem)
{
    try {
        if (regularEntryVersion(outputName, outputParentFD, true, fileSystem) != expectedDestinationVersion)
            return false;
        if (recoveryName && regularEntryIdentity(*recoveryName, outputParentFD, fileSystem))
            return false;
        return regularEntryIdentity(temporaryName, temporaryParentFD, fileSystem) == temporaryIdentity;
    } catch (const std::exception&) {
        return false;
    }
}

std::filesystem::path regularEntryURL(const std::string& name, int directory, const std::filesystem::path& fallbackParent, FileSystem& fileSystem)
{
    return fileSystem.fdPath(directory).value_or(fallbackParent) / name;
}

}
