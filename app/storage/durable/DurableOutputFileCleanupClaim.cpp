#include "app/storage/durable/DurableOutputFile.h"

#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/ExportError.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/uuid/Uuid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane {

namespace {

std::string describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "unknown failure";
    }
}

}

RegularCleanupClaimError::RegularCleanupClaimError(std::vector<std::filesystem::path> recoveryURLs, std::exception_ptr underlyingError)
    : Error("durableOutput.cleanupClaim", "The displaced file was kept for recovery: " + describe(underlyingError))
    , m_recoveryURLs(std::move(recoveryURLs))
    , m_underlyingError(std::move(underlyingError))
{
}

namespace DurableOutputFile {

namespace {

using Version = RegularCommitFileVersion;
constexpr int attemptsForClaimName = 8;

bool matches(const std::optional<Version>& observed, const Version& expected)
{
    return observed && observed->matchesRenamedVersion(expected, true, true);
}

[[noreturn]] void failWriteUnknown(const char* detail)
{
    throw FileError(FileError::Code::fileWriteUnknown, detail);
}

bool isHoldingName(const std::string& name)
{
    return name.starts_with(cleanupHoldingPrefix) && Uuid::fromString(std::string_view(name).substr(cleanupHoldingPrefix.size()))
        && name.size() == cleanupHoldingPrefix.size() + 36;
}

// One removal in progress: the output folder, the holding folder and the URLs that report them.
class QuarantinedRemoval {
public:
    QuarantinedRemoval(const std::string& name, const Version& expected, const std::string& holdingName, int directory,
        const std::filesystem::path& folderURL, FileSystem& fileSystem)
        : m_name(name)
        , m_expected(expected)
        , m_holdingName(holdingName)
        , m_directory(directory)
        , m_fileSystem(fileSystem)
        , m_sourceURL(folderURL / name)
        , m_holdingURL(folderURL / holdingName)
        , m_claimURL(m_holdingURL / cleanupArtifactName)
    {
    }

    void run()
    {
        try {
            m_holding = openOrCreateRegularCleanupHoldingDirectory(m_holdingName, m_directory, m_fileSystem);
        } catch (...) {
            throw RegularCleanupClaimError(recoveryURLs(), std::current_exception());
        }
        m_claimURL = m_fileSystem.fdPath(m_holding.get()).value_or(m_holdingURL) / cleanupArtifactName;
        try {
            claimAndRemove();
        } catch (const RegularCleanupClaimError&) {
            throw;
        } catch (...) {
            throw RegularCleanupClaimError(recoveryURLs(), std::current_exception());
        }
    }

private:
    std::optional<Version> source() { return regularEntryVersion(m_name, m_directory, true, m_fileSystem); }
    std::optional<Version> claimed() { return regularEntryVersion(cleanupArtifactName, m_holding.get(), true, m_fileSystem); }

    std::vector<std::filesystem::path> recoveryURLs() { return regularCleanupRecoveryURLs(m_sourceURL, m_claimURL, m_holdingURL, m_fileSystem); }

    void claimAndRemove()
    {
        auto displaced = source();
        auto claim = claimed();
        if (!displaced && !claim) {
            removeRegularCleanupHoldingDirectoryIfEmpty(m_holdingName, m_directory, m_fileSystem);
            return;
        }
        if (matches(displaced, m_expected) && !claim) {
            validateRegularCleanupEntry(m_name, m_expected, m_directory, m_fileSystem);
            regularRenameExclusive(m_name, m_directory, cleanupArtifactName, m_holding.get(), m_fileSystem);
            regularSyncDirectory(m_directory, m_fileSystem);
            regularSyncDirectory(m_holding.get(), m_fileSystem);
            displaced = source();
            claim = claimed();
        }
        if (!displaced && matches(claim, m_expected)) {
            validateRegularCleanupEntry(cleanupArtifactName, *claim, m_holding.get(), m_fileSystem);
            displaced = source();
            if (!displaced) {
                removeClaimedArtifact();
                return;
            }
            claim = claimed();
        }
        refuse(displaced.has_value(), claim.has_value());
    }

    void removeClaimedArtifact()
    {
        try {
            m_fileSystem.unlinkAt(m_holding.get(), cleanupArtifactName);
        } catch (const PosixError&) {
            throw RegularCleanupClaimError(recoveryURLs(), std::current_exception());
        }
        regularSyncDirectory(m_holding.get(), m_fileSystem);
        removeRegularCleanupHoldingDirectoryIfEmpty(m_holdingName, m_directory, m_fileSystem);
    }

    // The data is kept: at its own name when something is there, else put back there from the claim.
    [[noreturn]] void refuse(bool displacedPresent, bool claimPresent)
    {
        std::exception_ptr reason = std::make_exception_ptr(FileError(FileError::Code::fileWriteUnknown, "the displaced file is not the recorded one"));
        try {
            if (!claimPresent)
                removeRegularCleanupHoldingDirectoryIfEmpty(m_holdingName, m_directory, m_fileSystem);
            if (!displacedPresent && claimPresent) {
                regularRenameExclusive(cleanupArtifactName, m_holding.get(), m_name, m_directory, m_fileSystem);
                regularSyncDirectory(m_holding.get(), m_fileSystem);
                regularSyncDirectory(m_directory, m_fileSystem);
                removeRegularCleanupHoldingDirectoryIfEmpty(m_holdingName, m_directory, m_fileSystem);
            }
        } catch (...) {
            reason = std::current_exception();
        }
        throw RegularCleanupClaimError(recoveryURLs(), reason);
    }

    std::string m_name;
    const Version& m_expected;
    std::string m_holdingName;
    int m_directory;
    FileSystem& m_fileSystem;
    std::filesystem::path m_sourceURL;
    std::filesystem::path m_holdingURL;
    std::filesystem::path m_claimURL;
    FileDescriptor m_holding;
};

}

std::filesystem::path makeRegularCleanupClaimURL(const std::string& besideName, int directory, const std::filesystem::path& fallbackParent,
    FileSystem& fileSystem)
{
    if (regularEntryName(fallbackParent / besideName) != besideName)
        throw ExportError::invalidOutputDestination();
    for (int attempt = 0; attempt < attemptsForClaimName; ++attempt) {
        auto candidate = std::string(cleanupHoldingPrefix) + Uuid::random().string();
        if (regularEntryIdentity(candidate, directory, fileSystem))
            continue;
        return fileSystem.fdPath(directory).value_or(fallbackParent) / candidate / cleanupArtifactName;
    }
    throw FileError(FileError::Code::fileWriteFileExists, "no free cleanup claim name");
}

void removeQuarantinedRegularFile(const std::string& name, const RegularCommitFileVersion& expectedVersion, const std::filesystem::path& claimURL,
    int directory, const std::filesystem::path& fallbackParent, FileSystem& fileSystem)
{
    // Everything is checked before anything on disk is touched.
    if (expectedVersion.identity.fileType != S_IFREG)
        failWriteUnknown("the recorded version is not a regular file");
    auto holdingName = claimURL.parent_path().filename().string();
    if (claimURL.filename() != cleanupArtifactName || !isHoldingName(holdingName))
        throw ExportError::invalidOutputDestination();
    if (regularEntryName(fallbackParent / name) != name)
        throw ExportError::invalidOutputDestination();
    auto folderURL = fileSystem.fdPath(directory).value_or(fallbackParent);
    if (DurableTemporaryJournal::standardizedPath(claimURL.parent_path()) != DurableTemporaryJournal::standardizedPath(folderURL / holdingName))
        throw ExportError::invalidOutputDestination();
    QuarantinedRemoval(name, expectedVersion, holdingName, directory, folderURL, fileSystem).run();
}

FileDescriptor openOrCreateRegularCleanupHoldingDirectory(const std::string& name, int directory, FileSystem& fileSystem)
{
    auto holding = fileSystem.openOrCreateDirectoryAt(directory, name, 0700);
    validateRegularCleanupHoldingDirectory(holding.get(), name, directory, fileSystem);
    return holding;
}

void validateRegularCleanupHoldingDirectory(int holding, const std::string& name, int directory, FileSystem& fileSystem)
{
    auto status = fileSystem.status(holding);
    auto named = fileSystem.statusAtIfPresent(directory, name);
    if (!named || !DurableTemporaryJournal::isSecureHoldingDirectory(status, *named))
        throw FileError(FileError::Code::fileWriteNoPermission, "the cleanup holding folder is not private");
    if (DurableTemporaryJournal::sweepDescriptorHasExtendedACL(holding, fileSystem))
        throw FileError(FileError::Code::fileWriteNoPermission, "the cleanup holding folder carries an access list");
}

void removeRegularCleanupHoldingDirectoryIfEmpty(const std::string& name, int directory, FileSystem& fileSystem)
{
    try {
        fileSystem.unlinkAt(directory, name, AT_REMOVEDIR);
    } catch (const PosixError& error) {
        if (error.errorNumber() != ENOENT)
            throw;
    }
    fileSystem.sync(directory);
}

void validateRegularCleanupEntry(const std::string& name, const RegularCommitFileVersion& expectedVersion, int directory, FileSystem& fileSystem)
{
    if (!matches(regularEntryVersion(name, directory, true, fileSystem), expectedVersion))
        failWriteUnknown("the entry is not the recorded version");
    auto file = fileSystem.openAt(directory, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (!matches(Version::capture(file.get(), fileSystem), expectedVersion))
        failWriteUnknown("the opened entry is not the recorded version");
    if (!matches(regularEntryVersion(name, directory, true, fileSystem), expectedVersion))
        failWriteUnknown("the entry changed while it was checked");
}

std::vector<std::filesystem::path> regularCleanupRecoveryURLs(const std::filesystem::path& sourceURL, const std::filesystem::path& claimURL,
    const std::filesystem::path& holdingURL, FileSystem& fileSystem)
{
    auto present = [&](const std::filesystem::path& url) {
        try {
            return DurableTemporaryIdentity::capture(url, fileSystem).has_value();
        } catch (const std::exception&) {
            return false;
        }
    };
    std::vector<std::filesystem::path> urls;
    if (present(sourceURL))
        urls.push_back(sourceURL);
    if (present(claimURL))
        urls.push_back(claimURL);
    else if (present(holdingURL))
        urls.push_back(holdingURL);
    return urls;
}

}

}
