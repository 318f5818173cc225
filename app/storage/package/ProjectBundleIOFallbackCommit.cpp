#include "app/storage/package/ProjectBundleIOCommit.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/package/ProjectBundleCommitSteps.h"
#include "platform/log/Log.h"
#include "platform/uuid/Uuid.h"

#include <fcntl.h>

namespace kestrovane::ProjectBundleIO {

namespace {

using CommitSteps::Context;
using CommitSteps::Displaced;
using Operation = DurableTemporaryRecord::Operation;

struct Fallback {
    const Context& context;
    int temporaryParentFD;
    int destinationParentFD;
    DurableTemporaryIdentity temporaryIdentity;
    Url displacedURL;
    std::string displacedName;
    Displaced displaced;
};

[[noreturn]] void abandonBeforeInstall(const Context& context, std::exception_ptr failure)
{
    CommitSteps::resumeBuilding(context);
    std::rethrow_exception(failure);
}

void checkBeforeInstall(const Fallback& fallback)
{
    const auto& context = fallback.context;
    if (saveDestinationSnapshot(context.destination, false, context.fileSystem) != context.matching)
        throw ProjectBundleError::invalidSaveDestination();
    if (directoryIdentity(fallback.destinationParentFD, context.fileSystem) != context.matching.parentIdentity)
        throw ProjectBundleError::invalidSaveDestination();
    if (entryIdentity(context.temporaryName(), fallback.temporaryParentFD, context.fileSystem) != context.temporaryBundleIdentity)
        throw ProjectBundleError::invalidSaveDestination();
}

// Moves that never replace anything: the earlier package aside first, then the temporary package
// into its place. Answers the installed URL.
Url install(const Fallback& fallback)
{
    const auto& context = fallback.context;
    auto& fileSystem = context.fileSystem;
    if (context.isNewPackage()) {
        fileSystem.moveNoReplace(fallback.temporaryParentFD, context.temporaryName(), fallback.destinationParentFD, context.destinationName());
        return context.destination;
    }
    if (!fallback.displaced.evidence())
        throw ProjectBundleError::invalidSaveDestination();
    fileSystem.moveNoReplace(fallback.destinationParentFD, context.destinationName(), fallback.destinationParentFD, fallback.displacedName);
    fileSystem.moveNoReplace(fallback.temporaryParentFD, context.temporaryName(), fallback.destinationParentFD, context.destinationName());
    if (DurableTemporaryIdentity::capture(fallback.displacedURL.path(), fileSystem) != fallback.displaced.identity)
        throw ProjectBundleError::invalidSaveDestination();
    CommitSteps::noteDisplacedRecovery(context, fallback.displacedURL);
    return context.destination;
}

template<typename Read>
bool readSays(Read&& read, bool whenReadFails)
{
    try {
        return read();
    } catch (const std::exception&) {
        return whenReadFails;
    }
}

[[noreturn]] void failedInstall(const Fallback& fallback, const std::exception& installError, std::exception_ptr installFailure)
{
    const auto& context = fallback.context;
    auto& fileSystem = context.fileSystem;
    auto temporaryIntact = readSays([&] { return DurableTemporaryIdentity::capture(context.temporaryPath(), fileSystem) == fallback.temporaryIdentity; }, false);
    auto displacedAbsent = readSays([&] { return !DurableTemporaryIdentity::capture(fallback.displacedURL.path(), fileSystem); }, true);
    auto destinationUnchanged = readSays([&] { return saveDestinationSnapshot(context.destination, false, fileSystem) == context.matching; }, false);

    if (temporaryIntact && displacedAbsent && destinationUnchanged)
        abandonBeforeInstall(context, installFailure);
    if (temporaryIntact && context.isNewPackage() && displacedAbsent && DurableOutputFile::isFileExistsError(installError)) {
        CommitSteps::resumeBuilding(context);
        throw ProjectBundleError::invalidSaveDestination();
    }

    // The outcome cannot be confirmed. A displaced location that cannot be read may hold the earlier
    // package, so it is named rather than left out.
    std::optional<Url> recovery;
    if (readSays([&] { return DurableTemporaryIdentity::capture(fallback.displacedURL.path(), fileSystem).has_value(); }, true))
        recovery = fallback.displacedURL;
    else if (fallback.displaced.evidence()
        && readSays([&] { return DurableTemporaryIdentity::capture(context.temporaryPath(), fileSystem) == fallback.displaced.identity; }, false))
        recovery = context.temporaryURL;
    CommitSteps::preserveRecovery(context, recovery);
    projectBundleAtomicLogger().fault("Fallback project installation failed after its outcome became uncertain",
        { privateField("error", installError.what()) });
    throw ProjectBundleError::saveOutcomeUnknown(context.destination, recovery);
}

void finishReplacement(const Fallback& fallback, const Url& installedURL)
{
    const auto& context = fallback.context;
    if (verifyDisplacedRecoveryForCleanup(fallback.displacedURL, context.matching, *fallback.displaced.evidence(), context.fileSystem)
        == DisplacedRecoveryVerification::changed) {
        projectBundleAtomicLogger().error("Fallback displaced project changed after installed validation; preserving recovery.");
        CommitSteps::preserveRecovery(context, fallback.displacedURL);
        return;
    }
    CommitSteps::completeReplacement(context, installedURL, fallback.displacedURL, fallback.displaced);
}

}

std::string makeDisplacedBundleName()
{
    return ".kestrovane-displaced-" + Uuid::random().string() + ".kestrovane";
}

VerifiedProjectBundleInstallation fallbackCommitTemporaryBundle(const Url& temporaryBundle, const Url& destination,
    const SaveDestinationSnapshot& matching, const FileIdentity& temporaryBundleIdentity, int temporaryParentFD, int destinationParentFD,
    const StoredBytes& expectedInstalledManifestFingerprint, DurableTemporaryJournal& durableTemporaryJournal,
    const ProjectBundleCommitEnvironment& environment, FileSystem& fileSystem)
{
    Context context { temporaryBundle, destination, matching, temporaryBundleIdentity, expectedInstalledManifestFingerprint, durableTemporaryJournal,
        environment, fileSystem, CommitSteps::recoveryDefaults(environment) };

    auto temporaryIdentity = DurableTemporaryIdentity::capture(context.temporaryPath(), fileSystem);
    if (!temporaryIdentity)
        throw ProjectBundleError::invalidSaveDestination();
    auto displacedName = makeDisplacedBundleName();
    Fallback fallback { context, temporaryParentFD, destinationParentFD, *temporaryIdentity,
        CommitSteps::parentURL(destination).appendingPathComponent(displacedName), displacedName, {} };
    if (context.isNewPackage())
        fallback.displaced = CommitSteps::prepareInstall(context, Operation::foundationMove, std::nullopt);
    else
        fallback.displaced = CommitSteps::prepareInstall(context, Operation::foundationReplace, fallback.displacedURL);

    try {
        checkBeforeInstall(fallback);
    } catch (const std::exception&) {
        abandonBeforeInstall(context, std::current_exception());
    }

    Url installedURL;
    try {
        installedURL = install(fallback);
    } catch (const std::exception& error) {
        failedInstall(fallback, error, std::current_exception());
    }

    SaveDestinationSnapshot installed;
    try {
        installed = verifiedInstalledDestinationSnapshot(installedURL, expectedInstalledManifestFingerprint, context.isNewPackage(),
            environment.installedDestinationSnapshot, fileSystem);
    } catch (const std::exception&) {
        std::optional<Url> recovery;
        if (!context.isNewPackage() && readSays([&] { return fileSystem.statusAtIfPresent(AT_FDCWD, fallback.displacedURL.path()).has_value(); }, false))
            recovery = fallback.displacedURL;
        CommitSteps::preserveRecovery(context, recovery);
        throw ProjectBundleError::saveOutcomeUnknown(installedURL, recovery);
    }

    if (context.isNewPackage())
        CommitSteps::finishNewPackageInstallation(context, installedURL);
    else
        finishReplacement(fallback, installedURL);
    return { installedURL, installed };
}

}
