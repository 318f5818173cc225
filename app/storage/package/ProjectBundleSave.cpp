#include "app/storage/package/ProjectBundleSave.h"

#include "app/model/project/Project.h"
#include "app/model/project/ProjectBundleError.h"
#include "app/model/project/ProjectDocument.h"
#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/ProjectBundleRootBookkeeping.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/package/ProjectBundleDescriptorIO.h"
#include "app/storage/package/ProjectBundleDurability.h"
#include "app/storage/package/ProjectBundleIOCommit.h"
#include "app/storage/package/ProjectBundleNewPackageFlag.h"
#include "app/storage/package/ProjectBundleRootMetadata.h"
#include "app/storage/package/ProjectBundleSecureFileAccess.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/MainExecutor.h"
#include "platform/fs/FileError.h"
#include "platform/log/Log.h"
#include "platform/fs/OpenFlags.h"

#include <fcntl.h>
#include <future>
#include <nlohmann/json.hpp>

namespace kestrovane::ProjectBundleIO {

namespace {

namespace IO = ProjectBundleDescriptorIO;
namespace Output = DurableOutputFile;

constexpr mode_t directoryMode = 0755;

std::filesystem::path pathOf(const Url& url)
{
    return url.path();
}

// The canonical destination. A prepared one must still canonicalise to itself from both of
// its URLs: a parent folder re-pointed since the save was queued is a different destination.
Url canonicalDestination(const std::optional<PreparedSaveDestination>& prepared, const Url& to)
{
    if (!prepared)
        return canonicalDestinationURL(to);
    const auto& canonical = prepared->canonicalURL;
    if (canonicalDestinationURL(prepared->requestedURL) != canonical || canonicalDestinationURL(canonical) != canonical)
        refuseSaveDestination();
    return canonical;
}

// What is at the destination now. A queued save proceeds only over what it was queued against,
// or over what the save before it installed; anything else changed it.
SaveDestinationSnapshot destinationSnapshot(const Url& destination, const std::optional<PreparedSaveDestination>& prepared,
    const std::optional<SaveDestinationSnapshot>& predecessor, const MainThreadInvoker& onMainThread, FileSystem& fileSystem)
{
    if (prepared) {
        auto now = saveDestinationSnapshot(destination, false, fileSystem);
        if (now != prepared->enqueueSnapshot && (!predecessor || now != *predecessor))
            refuseSaveDestination();
        return now;
    }
    std::optional<SaveDestinationSnapshot> validated;
    auto invoke = onMainThread ? onMainThread : mainExecutorInvoker(MainExecutor::shared());
    invoke([&] { validated = validatedSaveDestinationSnapshot(destination, std::nullopt, fileSystem); });
    if (!validated)
        refuseSaveDestination();
    return *validated;
}

// Folders the save creates inherit the default ACL of the folder they are made in; files created
// inside would then carry an ACL and fail the private-file checks. Both lists go, right away.
void removeInheritedAcls(const std::filesystem::path& folder, FileSystem& fileSystem)
{
    auto descriptor = fileSystem.openAt(AT_FDCWD, folder.native(), folderOpenFlags);
    fileSystem.removeInheritedAcls(descriptor.get());
}

void makeDirectory(const std::filesystem::path& folder, FileSystem& fileSystem)
{
    fileSystem.makeDirectoryAt(AT_FDCWD, folder.native(), directoryMode);
    removeInheritedAcls(folder, fileSystem);
}

// A private file that must not exist yet, whatever the umask.
void writeNewPrivateFile(const std::filesystem::path& path, const std::string& bytes, FileSystem& fileSystem)
{
    auto file = fileSystem.openAt(AT_FDCWD, path.native(), exclusiveCreateFlags, 0600);
    fileSystem.changeMode(file.get(), 0600);
    fileSystem.write(file.get(), bytes);
}

FileIdentity directoryIdentityAt(const std::filesystem::path& path, FileSystem& fileSystem)
{
    auto status = fileSystem.statusAtIfPresent(AT_FDCWD, path.native());
    if (!status || !status->isDirectory())
        refuseSaveDestination();
    return FileIdentity::of(*status);
}

// The assets of the old package that the document still uses and copies itself, so the carry-forward
// of unreferenced assets leaves them alone.
std::set<std::string> excludedSourcePaths(const Project& project)
{
    std::set<std::string> paths;
    if (!project.bundleSourceProvenance)
        return paths;
    std::vector<Url> urls { project.sourceVideoURL };
    if (project.sourceImageURL)
        urls.push_back(*project.sourceImageURL);
    for (const auto& reference : project.customBackgroundReferences())
        urls.push_back(reference.url);
    for (const auto& url : urls) {
        if (project.bundleSourceProvenance->asset(url))
            paths.insert(url.standardizedPath());
    }
    return paths;
}

// The temporary package from its creation until the commit takes it over; on failure it is removed,
// and its journal record dropped only when the removal succeeded.
class TemporaryPackage {
public:
    TemporaryPackage(std::filesystem::path url, UserDefaults& defaults, DurableTemporaryJournal& journal, FileSystem& fileSystem)
        : m_url(std::move(url))
        , m_defaults(defaults)
        , m_journal(journal)
        , m_fileSystem(fileSystem)
    {
    }

    const std::filesystem::path& path() const { return m_url; }
    Url url() const { return Url::fileUrl(m_url.native()); }
    void noteRegistered() { m_registered = true; }

    void cleanUpAfterFailure() noexcept
    {
        try {
            bool removed = Output::removeTemporaryFile(m_url, m_fileSystem, m_defaults, std::nullopt);
            if (removed && m_registered)
                Output::removeProjectJournalRecord(m_url, m_journal);
        } catch (...) {
            // The first error is the one reported; the launch sweep reconciles what stays.
        }
    }

private:
    std::filesystem::path m_url;
    UserDefaults& m_defaults;
    DurableTemporaryJournal& m_journal;
    FileSystem& m_fileSystem;
    bool m_registered = false;
};

struct BuiltPackage {
    FileIdentity rootIdentity;
    ProjectDocument document; // the copy as written, media fields package-relative
    UrlMap backgroundMap;
    std::vector<CarriedManagedAsset> carried;
    StoredBytes fingerprint;
};

// The complete package assembled in the temporary folder: preserved top-level items, media and
// backgrounds, the document, bookkeeping, then flushed and proven unchanged by a reload.
BuiltPackage buildTemporaryPackage(TemporaryPackage& temporary, const ProjectDocument& source, const QImage* sourceImage,
    const Url& destination, const SaveDestinationSnapshot& snapshot, const std::optional<ProjectBundleRootMetadata>& rootMetadata,
    ProjectBundleSaveIntent intent, const AssetReadLeases& leases, UserDefaults& defaults, SharedRecoveryProcessLease& lease,
    DurableTemporaryJournal& journal, FileSystem& fileSystem)
{
    const auto& path = temporary.path();
    fileSystem.makeDirectoryAt(AT_FDCWD, path.native(), directoryMode);
    auto rootIdentity = directoryIdentityAt(path, fileSystem);
    removeInheritedAcls(path, fileSystem);
    if (!Output::isOwnedMarkedReplacementTemporaryItem(path, fileSystem))
        throw FileError(FileError::Code::fileWriteInvalidFileName);
    auto journalIdentity = DurableTemporaryIdentity::capture(path, fileSystem);
    if (!journalIdentity)
        throw FileError(FileError::Code::fileNoSuchFile);

    journal.registerBuilding(path, pathOf(destination), *journalIdentity, std::nullopt, true);
    temporary.noteRegistered();
    Output::handOverPendingTemporaryToJournal(path, defaults);

    auto temporaryURL = temporary.url();
    bool existing = snapshot.identity.has_value();
    if (existing) {
        ProjectBundleSecureFileAccess::copyPreservedTopLevelItems(destination, temporaryURL, *snapshot.identity,
            { IO::projectFileName, IO::mediaDirectoryName, IO::backgroundsDirectoryName }, fileSystem);
    }
    makeDirectory(path / IO::mediaDirectoryName, fileSystem);
    makeDirectory(path / IO::backgroundsDirectoryName, fileSystem);

    const auto& provenance = source.project.bundleSourceProvenance;
    std::optional<ProjectBundleSourceProvenance> provenanceValue;
    if (provenance)
        provenanceValue = *provenance;
    bool permitsCloning = permitsManagedCloning(intent, provenanceValue, destination, snapshot, fileSystem);
    auto excluded = excludedSourcePaths(source.project);

    BuiltPackage built { rootIdentity, source, {}, {}, {} };
    ProjectBundleSaveCopies copies({ temporaryURL, provenance, &leases, permitsCloning, &defaults, &lease, &fileSystem });
    copies.rewriteMedia(built.document, sourceImage);
    copies.rewriteBackgrounds(built.document.project);
    built.backgroundMap = copies.backgroundMap();
    built.carried = carryForwardUnreferencedManagedAssets(provenanceValue, excluded,
        temporaryURL.appendingPathComponent(IO::mediaDirectoryName), temporaryURL.appendingPathComponent(IO::backgroundsDirectoryName),
        leases, permitsCloning, fileSystem);

    const std::string bytes = ProjectDocument::encodeText(built.document);
    writeNewPrivateFile(path / IO::projectFileName, bytes, fileSystem);
    ProjectBundleSecureFileAccess::validateManagedLayout(temporaryURL, IO::projectFileName,
        { IO::mediaDirectoryName, IO::backgroundsDirectoryName }, true, true, fileSystem);
    if (directoryIdentityAt(path, fileSystem) != rootIdentity)
        refuseSaveDestination();

    if (rootMetadata)
        rootMetadata->apply(temporaryURL, rootIdentity, fileSystem);
    else
        ProjectBundleRootBookkeeping::initializeNewPackageFlag(temporaryURL, rootIdentity, fileSystem);
    ProjectBundleDurability::synchronizeCompleteBundle(temporaryURL, rootIdentity, fileSystem);

    auto fingerprintA = bundleManifestFingerprint(temporaryURL, true, !existing, fileSystem);
    securelyLoadProjectDocument(temporaryURL, bytes, proofReadPreferences(), fileSystem);
    auto fingerprintB = bundleManifestFingerprint(temporaryURL, true, !existing, fileSystem);
    if (fingerprintA != fingerprintB)
        refuseSaveDestination();
    built.fingerprint = std::move(fingerprintB);
    return built;
}

// Where everything now lives in the installed package: each media, background and carried asset URL
// resolved against it, with the package's provenance and the version the save validated.
SavedBundleURLs installedResult(const Project& before, const BuiltPackage& built, const VerifiedProjectBundleInstallation& installation,
    FileSystem& fileSystem)
{
    const auto& installedURL = installation.installedURL;
    SavedBundleURLs result;
    for (const auto& [source, relative] : built.backgroundMap)
        result.customBackgroundURLBySource.insert_or_assign(source, resolveURL(relative, installedURL));
    auto project = built.document.project;
    project.rewriteMediaFields([&](const ProjectMediaReference& reference) { return resolveURL(reference.url, installedURL); });

    for (const auto& asset : built.carried) {
        auto key = asset.sourceURL.standardizedFileUrl();
        auto value = installedURL.appendingPathComponent(asset.reference.directoryName)
                         .appendingPathComponent(asset.reference.fileName)
                         .standardizedFileUrl();
        result.managedAssetURLBySource.insert_or_assign(key, value);
        if (asset.reference.directoryName == IO::backgroundsDirectoryName)
            result.customBackgroundURLBySource.insert_or_assign(key, value);
    }
    for (const auto& [source, installed] : result.customBackgroundURLBySource)
        result.managedAssetURLBySource.insert_or_assign(source, installed);
    result.managedAssetURLBySource.insert_or_assign(before.sourceVideoURL.standardizedFileUrl(), project.sourceVideoURL);
    if (before.sourceImageURL && project.sourceImageURL)
        result.managedAssetURLBySource.insert_or_assign(before.sourceImageURL->standardizedFileUrl(), *project.sourceImageURL);

    auto references = managedReferences(project);
    for (const auto& asset : built.carried)
        references.insert(asset.reference);
    result.bundleSourceProvenance = IO::captureProvenance(installedURL, references, fileSystem);
    result.validatedVersion = { installedURL.standardizedFileUrl(), installation.installedDestinationSnapshot };
    result.sourceVideoURL = project.sourceVideoURL;
    result.sourceImageURL = project.sourceImageURL;
    return result;
}

}

MainThreadInvoker mainExecutorInvoker(MainExecutor& executor)
{
    return [&executor](const std::function<void()>& call) {
        if (executor.isCurrent()) {
            call();
            return;
        }
        std::promise<void> done;
        auto finished = done.get_future();
        executor.post([&] {
            try {
                call();
                done.set_value();
            } catch (...) {
                done.set_exception(std::current_exception());
            }
        });
        finished.get();
    };
}

SavedBundleURLs save(const ProjectDocument& document, const QImage* sourceImage, const Url& to, ProjectBundleSaveIntent intent,
    const std::optional<PreparedSaveDestination>& preparedDestination,
    const std::optional<SaveDestinationSnapshot>& predecessorDestinationSnapshot, const AssetReadLeases& bundleAssetReadLeasesByPath,
    const SaveEnvironment& environment, FileSystem& fileSystem)
{
    auto& lease = environment.sharedRecoveryProcessLease ? *environment.sharedRecoveryProcessLease : SharedRecoveryProcessLease::shared();
    lease.requireReadyForNewOperation();

    auto destination = canonicalDestination(preparedDestination, to);
    auto snapshot = destinationSnapshot(destination, preparedDestination, predecessorDestinationSnapshot, environment.onMainThread, fileSystem);

    std::optional<ProjectBundleRootMetadata> rootMetadata;
    if (snapshot.identity)
        rootMetadata = ProjectBundleRootMetadata::capture(destination, *snapshot.identity, fileSystem);

    auto& journal = environment.durableTemporaryJournal ? *environment.durableTemporaryJournal : DurableTemporaryJournal::shared();
    // A save's ten or so journal sections then walk to the journal's folder once, not each from "/".
    DurableTemporaryJournal::FolderHold journalFolderHold(journal);
    auto productionDefaults = RecordingStorageNamespace::currentRecoveryUserDefaults();
    auto& defaults = environment.recoveryDefaults ? *environment.recoveryDefaults : *productionDefaults;
    // A full volume is reported about the package the user saves, not about the file beside it or inside
    // the temporary package that happened not to fit.
    auto temporaryURL = reportingOutOfSpaceAbout(pathOf(destination),
        [&] { return Output::temporaryReplacementURL(pathOf(destination), fileSystem, defaults, &lease); });
    TemporaryPackage temporary(temporaryURL, defaults, journal, fileSystem);

    std::optional<BuiltPackage> built;
    std::optional<VerifiedProjectBundleInstallation> installation;
    try {
        built = buildTemporaryPackage(temporary, document, sourceImage, destination, snapshot, rootMetadata, intent,
            bundleAssetReadLeasesByPath, defaults, lease, journal, fileSystem);
        ProjectBundleCommitEnvironment commitEnvironment;
        commitEnvironment.recoveryDefaults = environment.recoveryDefaults;
        installation = coordinatedCommitTemporaryBundle(temporary.url(), destination, snapshot, built->rootIdentity,
            environment.authorizeCoordinatedDestination, built->fingerprint, journal, commitEnvironment, fileSystem);
    } catch (...) {
        temporary.cleanUpAfterFailure();
        rethrowNamingOutOfSpace(pathOf(destination));
    }

    Log("ProjectBundleIO").info("Saved project bundle to", { privateField("name", installation->installedURL.lastPathComponent()) });
    try {
        return installedResult(document.project, *built, *installation, fileSystem);
    } catch (...) {
        // The package is installed; what it holds is a version the caller did not confirm.
        throw ProjectBundleError::saveOutcomeUnknown(installation->installedURL, std::nullopt);
    }
}

}
