#include "app/storage/package/ProjectBundleCommitSteps.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/ProjectBundleDurableVersionCapture.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"

namespace kestrovane::ProjectBundleIO::CommitSteps {

UserDefaults& recoveryDefaults(const ProjectBundleCommitEnvironment& environment)
{
    if (environment.recoveryDefaults)
        return *environment.recoveryDefaults;
    // The store lives for the process; the shared pointer only keeps its creation lazy.
    static const auto defaults = RecordingStorageNamespace::currentRecoveryUserDefaults();
    return *defaults;
}

Url parentURL(const Url& url)
{
    return fileURL(std::filesystem::path(url.path()).parent_path());
}

Url fileURL(const std::filesystem::path& path)
{
    return Url::fileUrl(path.string());
}

std::optional<ProjectBundleDisplacementEvidence> Displaced::evidence() const
{
    if (!identity || !version)
        return std::nullopt;
    return ProjectBundleDisplacementEvidence { *identity, *version };
}

namespace {

// The versions of the temporary package and of the package it displaces, when one is there. Taken
// together: media the save linked from the displaced package is read once for both.
std::pair<ProjectBundleDurableVersion, Displaced> captureVersions(const Context& context)
{
    Displaced displaced;
    displaced.identity = DurableTemporaryIdentity::capture(context.destinationPath(), context.fileSystem);
    if (!displaced.identity)
        return { ProjectBundleDurableVersionCapture::capture(context.temporaryPath(), context.fileSystem), displaced };
    auto [artifactVersion, displacedVersion]
        = ProjectBundleDurableVersionCapture::captureTogether(context.temporaryPath(), context.destinationPath(), context.fileSystem);
    if (displacedVersion.rootIdentity != *displaced.identity)
        throw ProjectBundleError::invalidSaveDestination();
    displaced.version = std::move(displacedVersion);
    return { std::move(artifactVersion), displaced };
}

}

Displaced prepareInstall(const Context& context, DurableTemporaryRecord::Operation operation, const std::optional<Url>& recoveryURL)
{
    auto [artifactVersion, displaced] = captureVersions(context);
    std::optional<std::filesystem::path> recoveryPath;
    if (recoveryURL)
        recoveryPath = recoveryURL->path();
    context.journal.prepareRename(context.temporaryPath(), context.destinationPath(), recoveryPath, operation, displaced.identity, std::nullopt,
        displaced.version, artifactVersion);
    protectTemporaryPackage(context);
    return displaced;
}

void protectTemporaryPackage(const Context& context)
{
    if (DurableOutputFile::permitsRecoveryMutation(context.defaults, &SharedRecoveryProcessLease::shared()))
        DurableOutputFile::protectTemporaryFileAfterFailedReplacement(context.temporaryPath(), context.defaults);
}

void resumeBuilding(const Context& context)
{
    context.journal.resumeBuilding(context.temporaryPath());
    DurableOutputFile::resumeAutomaticTemporaryCleanup(context.temporaryPath(), context.defaults);
}

void finishNewPackageInstallation(const Context& context, const Url& installedURL)
{
    DurableOutputFile::makeUserOutputVisible(installedURL.path());
    {
        std::lock_guard guard(DurableOutputFile::registryLock());
        DurableOutputFile::replacementFailureProtectedPaths().erase(DurableTemporaryJournal::standardizedPath(context.temporaryPath()));
    }
    DurableOutputFile::removeOwnedReplacementDirectoryIfEmpty(context.temporaryPath(), context.fileSystem);
    DurableOutputFile::unregisterPendingTemporaryFile(context.temporaryPath(), context.defaults);
    DurableOutputFile::removeProjectJournalRecord(context.temporaryPath(), context.journal);
}

void noteDisplacedRecovery(const Context& context, const Url& recoveryURL)
{
    DurableOutputFile::noteProjectDisplacedRecovery(context.temporaryPath(), recoveryURL.path(), context.journal);
}

void preserveRecovery(const Context& context, const std::optional<Url>& recoveryURL)
{
    std::optional<std::filesystem::path> recoveryPath;
    if (recoveryURL)
        recoveryPath = recoveryURL->path();
    DurableOutputFile::preserveProjectRecovery(context.temporaryPath(), recoveryPath, context.journal, context.defaults);
}

void completeReplacement(const Context& context, const Url& installedURL, const std::optional<Url>& displacedRecoveryURL, const Displaced& displaced)
{
    std::optional<std::filesystem::path> recoveryPath;
    if (displacedRecoveryURL)
        recoveryPath = displacedRecoveryURL->path();
    DurableOutputFile::completeAtomicRenameInstallation(context.temporaryPath(), installedURL.path(), true, recoveryPath, displaced.identity,
        displaced.version, context.fileSystem, context.defaults, context.journal);
}

}
