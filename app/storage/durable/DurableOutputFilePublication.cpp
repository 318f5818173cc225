#include "app/storage/durable/DurableOutputFile.h"

#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/ExportError.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace kestrovane::DurableOutputFile {

namespace {

using Version = RegularCommitFileVersion;

const Log& commitLog()
{
    static const Log log("DurableRegularCommit");
    return log;
}

std::string fieldDifferences(const std::optional<Version>& output, const Version& temporaryVersion)
{
    return output ? Version::joinedDifferences(output->renameDifferences(temporaryVersion)) : "missing-output";
}

bool provesAbsence(const std::exception& error)
{
    auto posix = dynamic_cast<const PosixError*>(&error);
    return posix && (posix->errorNumber() == ENOENT || posix->errorNumber() == ENOTDIR);
}

// Whether a name may still hold something to keep. Only ENOENT and ENOTDIR prove an entry absent: one
// that cannot be inspected for another reason counts as present, so the recovery report names it
// rather than drop a file that may still be there.
template<typename Lookup>
bool mayExist(Lookup&& lookup)
{
    try {
        return lookup();
    } catch (const std::exception& error) {
        if (provesAbsence(error))
            return false;
        auto [domain, code] = errorDomainCode(error);
        commitLog().error("Could not inspect a commit entry; keeping it in the report", { publicField("domain", domain), publicField("code", code) });
        return true;
    }
}

bool entryMayExist(const std::string& name, int directory, FileSystem& fileSystem)
{
    return mayExist([&] { return regularEntryIdentity(name, directory, fileSystem).has_value(); });
}

// A publication still stands when the folder path still leads to the commit's folder and the output
// name still holds the published file, apart from metadata drift.
Version checkPublication(const RegularOutputPublication& publication, const std::string& outputName, int outputParentFD,
    const std::filesystem::path& outputParentURL, const DurableTemporaryIdentity& outputParentIdentity, FileSystem& fileSystem)
{
    {
        auto reopened = openRegularCommitDirectory(outputParentURL, fileSystem);
        if (regularDirectoryIdentity(reopened.get(), fileSystem) != outputParentIdentity)
            throw ExportError::invalidOutputDestination();
    }
    auto observed = regularEntryVersion(outputName, outputParentFD, true, fileSystem);
    if (!observed || !observed->matchesIgnoringMetadataDrift(publication.version))
        throw ExportError::invalidOutputDestination();
    return *observed;
}

}

RegularCommitFileVersion verifyRegularOutputPublication(const RegularOutputPublication& publication, const std::string& outputName,
    int outputParentFD, const std::filesystem::path& outputParentURL, const DurableTemporaryIdentity& outputParentIdentity, FileSystem& fileSystem)
{
    return checkPublication(publication, outputName, outputParentFD, outputParentURL, outputParentIdentity, fileSystem);
}

ExportedFile savedOutputAfterCleanupFailure(const RegularOutputPublication& publication, const std::string& outputName, int outputParentFD,
    const std::filesystem::path& outputParentURL, const DurableTemporaryIdentity& outputParentIdentity, const std::string& recoveryName,
    const std::vector<std::filesystem::path>& additionalRecoveryURLs, const DurableTemporaryJournal& journal, const std::exception& underlyingError,
    FileSystem& fileSystem)
{
    checkPublication(publication, outputName, outputParentFD, outputParentURL, outputParentIdentity, fileSystem);
    std::vector<std::string> paths;
    if (regularEntryIdentity(recoveryName, outputParentFD, fileSystem))
        paths.push_back(regularEntryURL(recoveryName, outputParentFD, outputParentURL, fileSystem).string());
    for (const auto& url : additionalRecoveryURLs)
        paths.push_back(url.string());
    auto [domain, code] = errorDomainCode(underlyingError);
    commitLog().error("Regular output saved with recovery cleanup pending", { publicField("domain", domain), publicField("code", code) });
    makeUserOutputVisible(publication.outputURL);
    // The journal keeps the record as the last successful step left it, for the next launch.
    return { publication.outputURL, ExportRecoveryWarning::make(std::move(paths), journal.storageURL().string()) };
}

RegularOutputPublication finishRegularCommit(const std::filesystem::path& temporaryURL, const RegularCommitFileVersion& temporaryVersion,
    const std::string& temporaryName, int temporaryParentFD, const std::string& outputName, int outputParentFD,
    const std::filesystem::path& outputParentURL, FileSystem& fileSystem, UserDefaults& defaults)
{
    auto output = regularEntryVersion(outputName, outputParentFD, true, fileSystem);
    bool temporaryPresent = regularEntryIdentity(temporaryName, temporaryParentFD, fileSystem).has_value();
    if (!output || temporaryPresent || !output->matchesIgnoringMetadataDrift(temporaryVersion)) {
        commitLog().error("Regular output publication validation failed",
            { publicField("fields", fieldDifferences(output, temporaryVersion)), publicField("temporaryPresent", temporaryPresent) });
        if (temporaryVersion.flags && output && output->flags)
            commitLog().error("Regular output publication flags",
                { publicField("expected", std::uint64_t { *temporaryVersion.flags }), publicField("actual", std::uint64_t { *output->flags }) });
        throw FileError(FileError::Code::fileWriteUnknown, "the published output is not the temporary");
    }
    if (output->flags != temporaryVersion.flags)
        commitLog().info("Regular output publication accepted added document tracking flag");
    if (output->metadataVersion != temporaryVersion.metadataVersion)
        commitLog().info("Regular output publication accepted metadata added at publish; bytes re-proved");

    regularSyncDirectory(outputParentFD, fileSystem);
    if (temporaryParentFD != outputParentFD)
        regularSyncDirectory(temporaryParentFD, fileSystem);
    auto outputURL = regularEntryURL(outputName, outputParentFD, outputParentURL, fileSystem);
    {
        std::lock_guard guard(registryLock());
        replacementFailureProtectedPaths().erase(DurableTemporaryJournal::standardizedPath(temporaryURL));
    }
    removeOwnedReplacementDirectoryIfEmpty(temporaryURL, fileSystem);
    unregisterPendingTemporaryFile(temporaryURL, defaults);

    auto rebound = regularEntryVersion(outputName, outputParentFD, true, fileSystem);
    if (rebound && rebound->matchesIgnoringMetadataDrift(temporaryVersion))
        return { outputURL, *rebound };
    commitLog().error("Regular output publication re-bind failed", { publicField("fields", fieldDifferences(rebound, temporaryVersion)) });
    throw ExportError::invalidOutputDestination();
}

std::optional<std::filesystem::path> rollbackRegularDestination(const std::string& recoveryName, const DurableTemporaryIdentity& expectedIdentity,
    const std::string& outputName, int outputParentFD, const std::filesystem::path& fallbackParent, FileSystem& fileSystem)
{
    auto recoveryURL = regularEntryURL(recoveryName, outputParentFD, fallbackParent, fileSystem);
    try {
        if (regularEntryIdentity(recoveryName, outputParentFD, fileSystem) == expectedIdentity) {
            // Exclusive: when something took the output name meanwhile, the old file stays where it is.
            regularRenameExclusive(recoveryName, outputParentFD, outputName, outputParentFD, fileSystem);
            regularSyncDirectory(outputParentFD, fileSystem);
            return std::nullopt;
        }
    } catch (const std::exception& error) {
        commitLog().error("Could not restore quarantined regular output; preserving recovery",
            { privateField("path", recoveryURL.string()), privateField("error", error.what()) });
        return recoveryURL;
    }
    if (entryMayExist(recoveryName, outputParentFD, fileSystem))
        return recoveryURL;
    return std::nullopt;
}

ExportError regularCommitRecoveryError(const std::filesystem::path& temporaryURL, const std::string& temporaryName, int temporaryParentFD,
    const std::string& outputName, int outputParentFD, const std::filesystem::path& outputParentURL, const std::optional<std::string>& recoveryName,
    const std::vector<std::filesystem::path>& additionalRecoveryURLs, UserDefaults& defaults, const std::exception& underlyingError,
    bool temporaryWasPublished, FileSystem& fileSystem)
{
    if (!temporaryWasPublished && permitsRecoveryMutation(defaults, &SharedRecoveryProcessLease::shared()))
        protectTemporaryFileAfterFailedReplacement(temporaryURL, defaults);

    std::vector<std::string> paths;
    std::optional<std::string> unverifiedDestination;
    if (entryMayExist(outputName, outputParentFD, fileSystem)) {
        paths.push_back(regularEntryURL(outputName, outputParentFD, outputParentURL, fileSystem).string());
        if (temporaryWasPublished)
            unverifiedDestination = paths.back();
    }
    if (!temporaryWasPublished && entryMayExist(temporaryName, temporaryParentFD, fileSystem))
        paths.push_back(regularEntryURL(temporaryName, temporaryParentFD, temporaryURL.parent_path(), fileSystem).string());
    if (recoveryName && entryMayExist(*recoveryName, outputParentFD, fileSystem))
        paths.push_back(regularEntryURL(*recoveryName, outputParentFD, outputParentURL, fileSystem).string());
    for (const auto& url : additionalRecoveryURLs) {
        if (mayExist([&] { return DurableTemporaryIdentity::capture(url, fileSystem).has_value(); }))
            paths.push_back(url.string());
    }
    std::vector<std::string> unique;
    for (auto& path : paths) {
        if (std::find(unique.begin(), unique.end(), path) == unique.end())
            unique.push_back(std::move(path));
    }
    auto [domain, code] = errorDomainCode(underlyingError);
    commitLog().error("Regular output commit stopped with preserved recovery artifacts",
        { publicField("count", static_cast<std::uint64_t>(unique.size())), publicField("domain", domain), publicField("code", code),
            privateField("error", underlyingError.what()) });
    return ExportError::outputRecoveryRequired(std::move(unique), std::move(unverifiedDestination));
}

}
