#include "app/storage/package/ProjectBundleSaveDestination.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/model/project/ProjectDocument.h"
#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "app/storage/durable/ProjectBundleDurableVersion.h"
#include "app/storage/package/ProjectBundleIO.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"

#include <sys/stat.h>

namespace kestrovane::ProjectBundleIO {

namespace {

// Whether the path names a directory, following links as the file manager's existence test does.
bool isExistingDirectory(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string parentPath(const Url& url)
{
    std::string path = url.path();
    auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// Only a top-level folder or link keeps its own error: the user can act on that name.
template<typename Step>
auto mappingErrors(Step&& step) -> decltype(step())
{
    try {
        return step();
    } catch (const ProjectBundleError& error) {
        if (error.kind() == ProjectBundleError::Kind::unsupportedTopLevelEntry)
            throw;
        refuseSaveDestination();
    } catch (...) {
        refuseSaveDestination();
    }
}

}

SaveDestinationSnapshot validatedSaveDestinationSnapshot(const Url& url, const std::optional<ValidatedProjectBundleVersion>& previouslyValidated,
    FileSystem& fileSystem)
{
    auto candidate = canonicalDestinationURL(url);
    if (!hasProjectPackageExtension(candidate) || !isExistingDirectory(parentPath(candidate)))
        refuseSaveDestination();
    auto snapshot = mappingErrors([&] { return saveDestinationSnapshot(candidate, false, fileSystem); });
    if (!snapshot.identity)
        return snapshot;
    mappingErrors([&] {
        bool installedByUs = previouslyValidated && previouslyValidated->bundleURL == candidate && previouslyValidated->snapshot == snapshot;
        if (installedByUs)
            return;
        (void)load(candidate, proofReadPreferences(), fileSystem);
    });
    std::optional<SaveDestinationSnapshot> second;
    try {
        second = saveDestinationSnapshot(candidate, false, fileSystem);
    } catch (...) {
        refuseSaveDestination();
    }
    if (*second != snapshot)
        refuseSaveDestination();
    return *second;
}

PreparedSaveDestination prepareSaveDestination(const Url& requestedURL, const std::optional<ValidatedProjectBundleVersion>& previouslyValidated,
    FileSystem& fileSystem)
{
    auto canonicalURL = canonicalDestinationURL(requestedURL);
    auto snapshot = validatedSaveDestinationSnapshot(canonicalURL, previouslyValidated, fileSystem);
    return { requestedURL, canonicalURL, std::move(snapshot) };
}

void validateSaveDestination(const Url& url, FileSystem& fileSystem)
{
    (void)prepareSaveDestination(url, std::nullopt, fileSystem);
}

SaveDestinationSnapshot verifiedInstalledDestinationSnapshot(const Url& installedURL, const StoredBytes& expectedManifestFingerprint,
    bool allowNewPackageAccessGrant, const std::function<SaveDestinationSnapshot(const Url&)>& describeInstalled, FileSystem& fileSystem)
{
    auto snapshot = describeInstalled ? describeInstalled(installedURL) : saveDestinationSnapshot(installedURL, true, fileSystem);
    if (!snapshot.identity)
        refuseSaveDestination();
    if (snapshot.manifestFingerprint == expectedManifestFingerprint)
        return snapshot;
    // A package created at a new location may have been given an access grant by the system; a
    // package that replaced another must match exactly.
    if (allowNewPackageAccessGrant
        && bundleManifestFingerprint(installedURL, true, true, fileSystem) == expectedManifestFingerprint
        && saveDestinationSnapshot(installedURL, true, fileSystem) == snapshot)
        return snapshot;
    refuseSaveDestination();
}

DisplacedRecoveryVerification verifyDisplacedRecoveryForCleanup(const Url& location, const SaveDestinationSnapshot& matching,
    const ProjectBundleDisplacementEvidence& evidence, FileSystem& fileSystem) noexcept
{
    try {
        auto identity = DurableTemporaryIdentity::capture(location.path(), fileSystem);
        if (!identity)
            return DisplacedRecoveryVerification::missing;
        if (*identity != evidence.identity)
            return DisplacedRecoveryVerification::changed;
        auto snapshot = saveDestinationSnapshot(location, false, fileSystem);
        // The parent is not compared: the earlier package now lies in another directory.
        bool same = snapshot.identity == matching.identity && snapshot.manifestFingerprint == matching.manifestFingerprint;
        return same ? DisplacedRecoveryVerification::matched : DisplacedRecoveryVerification::changed;
    } catch (...) {
        return DisplacedRecoveryVerification::changed;
    }
}

}
