#include "app/storage/package/ProjectBundleIOCommit.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/package/ProjectBundleCommitSteps.h"
#include "platform/fs/AtomicRenameCapabilityProbe.h"
#include "platform/fs/FileCoordinator.h"
#include "platform/fs/FileError.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Log.h"

namespace kestrovane::ProjectBundleIO {

namespace {

using CommitSteps::Context;
using CommitSteps::Displaced;
using Operation = DurableTemporaryRecord::Operation;

struct ParentFolders {
    FileDescriptor temporary;
    FileDescriptor destination;
    FileIdentity destinationIdentity;
};

// Whether a read says the name holds the expected folder; a failing read says no.
bool isEntry(const Context& context, const std::string& name, int directory, const FileIdentity& expected)
{
    try {
        return entryIdentity(name, directory, context.fileSystem) == expected;
    } catch (const std::exception&) {
        return false;
    }
}

// The destination's parent, looked up again by path, must still be the folder the commit opened.
void requireParentStillAtItsPath(const Context& context, const FileIdentity& parentIdentity)
{
    auto info = fileInfoWithoutFollowingSymlinks(CommitSteps::parentURL(context.destination), context.fileSystem);
    if (!info || !info->isDirectory() || FileIdentity::of(*info) != parentIdentity)
        throw ProjectBundleError::invalidSaveDestination();
}

// Where the earlier package (or a part of the commit) lies after a failed verification: the
// temporary URL when any folder is there.
std::optional<Url> recoveryAtTemporaryURL(const Context& context, int temporaryParentFD)
{
    try {
        if (entryIdentity(context.temporaryName(), temporaryParentFD, context.fileSystem))
            return context.temporaryURL;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

VerifiedProjectBundleInstallation fallBack(const Context& context, const ParentFolders& parents)
{
    return fallbackCommitTemporaryBundle(context.temporaryURL, context.destination, context.matching, context.temporaryBundleIdentity,
        parents.temporary.get(), parents.destination.get(), context.expectedFingerprint, context.journal, context.environment, context.fileSystem);
}

VerifiedProjectBundleInstallation afterRenameFailure(const Context& context, const ParentFolders& parents, const std::exception& renameError,
    std::exception_ptr renameFailure)
{
    bool restored = isEntry(context, context.temporaryName(), parents.temporary.get(), context.temporaryBundleIdentity);
    if (restored)
        CommitSteps::resumeBuilding(context);

    auto posix = dynamic_cast<const PosixError*>(&renameError);
    if (context.isNewPackage() && posix && posix->errorNumber() == EEXIST)
        throw ProjectBundleError::invalidSaveDestination();
    if (isUnsupportedAtomicRenameError(renameError)) {
        if (!restored)
            throw ProjectBundleError::invalidSaveDestination();
        return fallBack(context, parents);
    }
    if (context.isNewPackage() && !restored)
        throw ProjectBundleError::invalidSaveDestination();
    std::rethrow_exception(renameFailure);
}

[[noreturn]] void failAfterNewInstall(const Context& context, const ParentFolders& parents, const std::exception& validationError)
{
    bool installed = isEntry(context, context.destinationName(), parents.destination.get(), context.temporaryBundleIdentity);
    auto recovery = recoveryAtTemporaryURL(context, parents.temporary.get());
    CommitSteps::preserveRecovery(context, recovery);
    projectBundleAtomicLogger().fault("New project bundle validation failed after atomic install; destination left untouched, partial commit retained.",
        { publicField("destinationWasInstalled", installed), privateField("validationError", validationError.what()) });
    throw ProjectBundleError::saveOutcomeUnknown(context.destination, recovery);
}

[[noreturn]] void failAfterSwap(const Context& context, const ParentFolders& parents, std::string_view phase,
    const std::optional<FileIdentity>& displacedEntry, const std::exception& validationError)
{
    bool installed = isEntry(context, context.destinationName(), parents.destination.get(), context.temporaryBundleIdentity);
    auto recovery = recoveryAtTemporaryURL(context, parents.temporary.get());
    CommitSteps::preserveRecovery(context, recovery);
    bool displacedMatchedExpected = displacedEntry && displacedEntry == context.matching.identity;
    projectBundleAtomicLogger().fault(
        "Project bundle validation failed after atomic swap; destination left untouched and displaced artifact retained at recovery path.",
        { publicField("validationPhase", phase), publicField("destinationWasInstalled", installed),
            publicField("displacedMatchedExpected", displacedMatchedExpected), privateField("validationError", validationError.what()) });
    throw ProjectBundleError::saveOutcomeUnknown(context.destination, recovery);
}

VerifiedProjectBundleInstallation commitNewPackage(const Context& context, const ParentFolders& parents, AtomicRenameCapabilities capabilities)
{
    if (!capabilities.contains(AtomicRenameCapabilities::exclusive))
        return fallBack(context, parents);
    if (entryIdentity(context.destinationName(), parents.destination.get(), context.fileSystem))
        throw ProjectBundleError::invalidSaveDestination();

    auto displaced = CommitSteps::prepareInstall(context, Operation::atomicExclusive, std::nullopt);

    try {
        renameEntry(context.temporaryName(), parents.temporary.get(), context.destinationName(), parents.destination.get(),
            AtomicRenameMode::exclusive, context.fileSystem);
    } catch (const std::exception& error) {
        return afterRenameFailure(context, parents, error, std::current_exception());
    }

    SaveDestinationSnapshot installed;
    try {
        synchronizeDirectoryDescriptor(parents.destination.get(), context.fileSystem);
        if (entryIdentity(context.destinationName(), parents.destination.get(), context.fileSystem) != context.temporaryBundleIdentity)
            throw ProjectBundleError::invalidSaveDestination();
        requireParentStillAtItsPath(context, parents.destinationIdentity);
        installed = verifiedInstalledDestinationSnapshot(context.destination, context.expectedFingerprint, true,
            context.environment.installedDestinationSnapshot, context.fileSystem);
    } catch (const std::exception& error) {
        failAfterNewInstall(context, parents, error);
    }
    CommitSteps::finishNewPackageInstallation(context, context.destination);
    return { context.destination, installed };
}

// The checks after a swap, each under the phase name the fault log reports.
SaveDestinationSnapshot verifySwap(const Context& context, const ParentFolders& parents, const Displaced& displaced, std::string_view& phase)
{
    phase = "directory-sync";
    synchronizeDirectoryDescriptor(parents.destination.get(), context.fileSystem);
    synchronizeDirectoryDescriptor(parents.temporary.get(), context.fileSystem);

    phase = "displaced-snapshot";
    auto displacedSnapshot = saveDestinationSnapshot(context.temporaryURL, false, context.fileSystem);

    phase = "displaced-match";
    if (!displacedSnapshot.identity || displacedSnapshot.identity != context.matching.identity
        || displacedSnapshot.manifestFingerprint != context.matching.manifestFingerprint)
        throw ProjectBundleError::invalidSaveDestination();
    if (DurableTemporaryIdentity::capture(context.temporaryPath(), context.fileSystem) != displaced.identity)
        throw ProjectBundleError::invalidSaveDestination();
    if (entryIdentity(context.destinationName(), parents.destination.get(), context.fileSystem) != context.temporaryBundleIdentity)
        throw ProjectBundleError::invalidSaveDestination();
    requireParentStillAtItsPath(context, parents.destinationIdentity);

    phase = "installed-snapshot";
    return verifiedInstalledDestinationSnapshot(context.destination, context.expectedFingerprint, false,
        context.environment.installedDestinationSnapshot, context.fileSystem);
}

VerifiedProjectBundleInstallation commitReplacement(const Context& context, const ParentFolders& parents, AtomicRenameCapabilities capabilities)
{
    if (entryIdentity(context.destinationName(), parents.destination.get(), context.fileSystem) != context.matching.identity)
        throw ProjectBundleError::invalidSaveDestination();
    if (!capabilities.contains(AtomicRenameCapabilities::swap))
        return fallBack(context, parents);

    auto displaced = CommitSteps::prepareInstall(context, Operation::atomicSwap, std::nullopt);
    // The package vanished after its entry check: the prepared record and the protection stay for
    // the launch sweep, which sees the whole picture.
    auto evidence = displaced.evidence();
    if (!evidence)
        throw ProjectBundleError::invalidSaveDestination();

    try {
        renameEntry(context.temporaryName(), parents.temporary.get(), context.destinationName(), parents.destination.get(), AtomicRenameMode::swap,
            context.fileSystem);
    } catch (const std::exception& error) {
        return afterRenameFailure(context, parents, error, std::current_exception());
    }

    std::optional<FileIdentity> displacedEntry;
    try {
        displacedEntry = entryIdentity(context.temporaryName(), parents.temporary.get(), context.fileSystem);
    } catch (const std::exception&) {
    }
    CommitSteps::noteDisplacedRecovery(context, context.temporaryURL);

    std::string_view phase;
    SaveDestinationSnapshot installed;
    try {
        installed = verifySwap(context, parents, displaced, phase);
    } catch (const std::exception& error) {
        failAfterSwap(context, parents, phase, displacedEntry, error);
    }

    if (verifyDisplacedRecoveryForCleanup(context.temporaryURL, context.matching, *evidence, context.fileSystem)
        == DisplacedRecoveryVerification::changed) {
        projectBundleAtomicLogger().error("Displaced project changed after installed validation; preserving recovery instead of cleaning it.");
        CommitSteps::preserveRecovery(context, context.temporaryURL);
    } else {
        CommitSteps::completeReplacement(context, context.destination, std::nullopt, displaced);
    }
    return { context.destination, installed };
}

}

VerifiedProjectBundleInstallation atomicCommitTemporaryBundle(const Url& temporaryBundle, const Url& destination,
    const SaveDestinationSnapshot& matching, const FileIdentity& temporaryBundleIdentity, const StoredBytes& expectedInstalledManifestFingerprint,
    DurableTemporaryJournal& durableTemporaryJournal, const ProjectBundleCommitEnvironment& environment, FileSystem& fileSystem)
{
    Context context { temporaryBundle, destination, matching, temporaryBundleIdentity, expectedInstalledManifestFingerprint, durableTemporaryJournal,
        environment, fileSystem, CommitSteps::recoveryDefaults(environment) };

    ParentFolders parents;
    parents.temporary = openDirectoryDescriptor(CommitSteps::parentURL(temporaryBundle), fileSystem);
    parents.destination = openDirectoryDescriptor(CommitSteps::parentURL(destination), fileSystem);
    auto parentIdentity = directoryIdentity(parents.destination.get(), fileSystem);
    if (!parentIdentity || *parentIdentity != matching.parentIdentity)
        throw ProjectBundleError::invalidSaveDestination();
    parents.destinationIdentity = *parentIdentity;
    if (entryIdentity(context.temporaryName(), parents.temporary.get(), fileSystem) != temporaryBundleIdentity)
        throw ProjectBundleError::invalidSaveDestination();

    auto capabilities = environment.volumeRenameCapabilities
        ? environment.volumeRenameCapabilities(parents.destination.get(), parents.temporary.get(), fileSystem)
        : AtomicRenameCapabilityProbe::shared().capabilities(parents.destination.get(), parents.temporary.get(), fileSystem);
    if (context.isNewPackage())
        return commitNewPackage(context, parents, capabilities);
    return commitReplacement(context, parents, capabilities);
}

VerifiedProjectBundleInstallation coordinatedCommitTemporaryBundle(const Url& temporaryBundle, const Url& destination,
    const SaveDestinationSnapshot& matching, const FileIdentity& temporaryBundleIdentity,
    const std::function<void(const Url&)>& authorizeCoordinatedDestination, const StoredBytes& expectedInstalledManifestFingerprint,
    DurableTemporaryJournal& durableTemporaryJournal, const ProjectBundleCommitEnvironment& environment, FileSystem& fileSystem)
{
    std::optional<VerifiedProjectBundleInstallation> installation;
    std::exception_ptr failure;
    std::exception_ptr coordinationFailure;
    FileCoordinator processCoordinator;
    auto& coordinator = environment.fileCoordinator ? *environment.fileCoordinator : processCoordinator;
    try {
        coordinator.coordinateWritingForReplacing(destination.path(), [&](const std::filesystem::path& grantedPath) {
            try {
                auto canonical = canonicalDestinationURL(CommitSteps::fileURL(grantedPath));
                if (authorizeCoordinatedDestination)
                    authorizeCoordinatedDestination(canonical);
                if (saveDestinationSnapshot(canonical, false, fileSystem) != matching)
                    throw ProjectBundleError::invalidSaveDestination();
                auto temporary = fileInfoWithoutFollowingSymlinks(temporaryBundle, fileSystem);
                if (!temporary || !temporary->isDirectory() || FileIdentity::of(*temporary) != temporaryBundleIdentity)
                    throw ProjectBundleError::invalidSaveDestination();
                installation = atomicCommitTemporaryBundle(temporaryBundle, canonical, matching, temporaryBundleIdentity,
                    expectedInstalledManifestFingerprint, durableTemporaryJournal, environment, fileSystem);
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (...) {
        coordinationFailure = std::current_exception();
    }
    if (installation)
        return *installation;
    if (failure)
        std::rethrow_exception(failure);
    if (coordinationFailure)
        std::rethrow_exception(coordinationFailure);
    throw FileError(FileError::Code::fileWriteUnknown, "the file coordination produced no result");
}

}
