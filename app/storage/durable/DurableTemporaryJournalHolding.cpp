#include "app/storage/durable/DurableTemporaryJournal.h"

#include "platform/fs/FileError.h"
#include "platform/fs/FileSnapshot.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/uuid/Uuid.h"
#include "platform/fs/OpenFlags.h"

#include <fcntl.h>
#include <unistd.h>

namespace kestrovane {

namespace {

[[noreturn]] void refuse(const char* detail)
{
    throw FileError(FileError::Code::fileWriteNoPermission, detail);
}

std::filesystem::path withoutTrailingSeparator(const std::filesystem::path& path)
{
    return std::filesystem::path(DurableTemporaryJournal::standardizedPath(path));
}

bool hasHoldingName(const std::filesystem::path& url)
{
    return withoutTrailingSeparator(url).filename().string().starts_with(DurableTemporaryJournal::cleanupHoldingPrefix);
}

}

std::filesystem::path DurableTemporaryJournal::freshSecureCleanupHoldingDirectoryURL(const std::filesystem::path& beside)
{
    return withoutTrailingSeparator(beside).parent_path() / (std::string(cleanupHoldingPrefix) + Uuid::random().string());
}

bool DurableTemporaryJournal::cleanupClaimPathIsStructurallyValid(const std::filesystem::path& claimURL, const std::filesystem::path& originalArtifactURL)
{
    auto claim = withoutTrailingSeparator(claimURL);
    if (claim.filename() != cleanupClaimName)
        return false;
    if (!claim.parent_path().filename().string().starts_with(cleanupHoldingPrefix))
        return false;
    return DurableTemporaryJournal::standardizedPath(claim.parent_path().parent_path()) == DurableTemporaryJournal::standardizedPath(withoutTrailingSeparator(originalArtifactURL).parent_path());
}

FileDescriptor DurableTemporaryJournal::openSweepDirectory(const std::filesystem::path& url, FileSystem& fileSystem)
{
    return fileSystem.openAt(AT_FDCWD, DurableTemporaryJournal::standardizedPath(url), folderOpenFlags);
}

bool DurableTemporaryJournal::isSecureHoldingDirectory(const FileStatus& opened, const FileStatus& named)
{
    // btrfs reports one link for every folder; a folder removed while open has none.
    return opened.isDirectory() && opened.owner == ::getuid() && opened.linkCount >= 1 && (opened.mode & 0777) == 0700
        && FileSnapshot::from(opened).sameInodeAndGeneration(FileSnapshot::from(named));
}

void DurableTemporaryJournal::validateSecureCleanupHoldingDirectory(int fd, const std::filesystem::path& url, FileSystem& fileSystem)
{
    auto opened = fileSystem.status(fd);
    std::optional<FileStatus> named;
    try {
        named = fileSystem.statusAtIfPresent(AT_FDCWD, DurableTemporaryJournal::standardizedPath(url));
    } catch (const PosixError&) {
    }
    if (!named || !isSecureHoldingDirectory(opened, *named) || sweepDescriptorHasExtendedACL(fd, fileSystem))
        refuse("the cleanup holding folder is not private");
}

FileDescriptor DurableTemporaryJournal::openValidatedSecureCleanupHoldingDirectory(const std::filesystem::path& url, FileSystem& fileSystem)
{
    auto folder = openSweepDirectory(url, fileSystem);
    validateSecureCleanupHoldingDirectory(folder.get(), url, fileSystem);
    return folder;
}

bool DurableTemporaryJournal::secureCleanupHoldingDirectoryIsEmpty(const std::filesystem::path& url, FileSystem& fileSystem)
{
    auto folder = openValidatedSecureCleanupHoldingDirectory(url, fileSystem);
    if (!fileSystem.listDirectory(folder.get()).empty())
        return false;
    // The folder must still be the one that was scanned.
    validateSecureCleanupHoldingDirectory(folder.get(), url, fileSystem);
    return true;
}

void DurableTemporaryJournal::createSecureCleanupHoldingDirectory(const std::filesystem::path& url, FileSystem& fileSystem)
{
    if (!hasHoldingName(url))
        refuse("not a cleanup holding folder name");
    fileSystem.makeDirectoryAt(AT_FDCWD, DurableTemporaryJournal::standardizedPath(url), 0700);
    try {
        openValidatedSecureCleanupHoldingDirectory(url, fileSystem);
        fsyncDirectory(withoutTrailingSeparator(url).parent_path(), fileSystem);
    } catch (...) {
        try {
            removeEmptyCleanupHoldingDirectory(url, fileSystem);
        } catch (const std::exception&) {
        }
        throw;
    }
}

void DurableTemporaryJournal::removeEmptyCleanupHoldingDirectory(const std::filesystem::path& url, FileSystem& fileSystem)
{
    // Never any other folder, whatever the caller passes.
    if (!hasHoldingName(url))
        return;
    auto holding = withoutTrailingSeparator(url);
    auto parent = openSweepDirectory(holding.parent_path(), fileSystem);
    try {
        fileSystem.unlinkAt(parent.get(), holding.filename().string(), AT_REMOVEDIR);
    } catch (const PosixError& error) {
        if (error.errorNumber() != ENOENT && error.errorNumber() != ENOTEMPTY)
            throw;
    }
    fileSystem.sync(parent.get());
}

void DurableTemporaryJournal::fsyncDirectory(const std::filesystem::path& url, FileSystem& fileSystem)
{
    auto folder = openSweepDirectory(url, fileSystem);
    fileSystem.sync(folder.get());
}

void DurableTemporaryJournal::moveArtifactIntoSecureClaimIfNeeded(const std::filesystem::path& from, const std::filesystem::path& originalArtifactURL,
    const std::filesystem::path& claimURL, const std::optional<DurableTemporaryIdentity>& expectedHoldingIdentity, FileSystem& fileSystem)
{
    if (DurableTemporaryJournal::standardizedPath(from) == DurableTemporaryJournal::standardizedPath(claimURL))
        return;
    if (DurableTemporaryJournal::standardizedPath(from) != DurableTemporaryJournal::standardizedPath(originalArtifactURL))
        refuse("the item is not where the journal recorded it");
    auto original = withoutTrailingSeparator(originalArtifactURL);
    auto claim = withoutTrailingSeparator(claimURL);
    auto itemFolder = openSweepDirectory(original.parent_path(), fileSystem);
    auto holding = openSweepDirectory(claim.parent_path(), fileSystem);
    std::optional<FileStatus> holdingStatus;
    try {
        holdingStatus = fileSystem.status(holding.get());
    } catch (const PosixError&) {
    }
    if (!expectedHoldingIdentity || !holdingStatus || DurableTemporaryIdentity::of(*holdingStatus) != *expectedHoldingIdentity)
        refuse("the cleanup holding folder is not the recorded one");
    validateSecureCleanupHoldingDirectory(holding.get(), claim.parent_path(), fileSystem);
    fileSystem.renameNoReplace(itemFolder.get(), original.filename().string(), holding.get(), claim.filename().string());
    fileSystem.sync(itemFolder.get());
    fileSystem.sync(holding.get());
}

std::filesystem::path DurableTemporaryJournal::restoreForeignClaimIfPossible(const std::filesystem::path& claimURL,
    const std::filesystem::path& originalArtifactURL, FileSystem& fileSystem)
{
    auto original = withoutTrailingSeparator(originalArtifactURL);
    auto claim = withoutTrailingSeparator(claimURL);
    FileDescriptor itemFolder;
    FileDescriptor holding;
    try {
        itemFolder = openSweepDirectory(original.parent_path(), fileSystem);
        holding = openSweepDirectory(claim.parent_path(), fileSystem);
        // Exclusive: the data goes back only while nothing else has taken the recorded name.
        fileSystem.renameNoReplace(holding.get(), claim.filename().string(), itemFolder.get(), original.filename().string());
    } catch (const std::exception&) {
        return claimURL;
    }
    try {
        fileSystem.sync(holding.get());
        fileSystem.sync(itemFolder.get());
    } catch (const std::exception&) {
        return originalArtifactURL;
    }
    try {
        removeEmptyCleanupHoldingDirectory(claim.parent_path(), fileSystem);
    } catch (const std::exception&) {
    }
    return originalArtifactURL;
}

}
