#include "app/storage/durable/DurableOutputFile.h"

#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/ProjectBundleDurableVersionCapture.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/log/Log.h"

#include <algorithm>

namespace kestrovane::DurableOutputFile {

namespace {

using Path = std::filesystem::path;

const Log& projectJournalLog()
{
    static const Log log("DurableProjectJournal");
    return log;
}

void logFailure(std::string_view message, const std::exception& error)
{
    projectJournalLog().error(message, { privateField("error", error.what()) });
}

// The registry lives in the defaults file; a write that fails there keeps the in-memory state and
// must not end the bookkeeping, which never throws.
template<typename Change>
void changeRegistry(Change&& change)
{
    try {
        change();
    } catch (const std::exception& error) {
        logFailure("Could not update the pending temporary registry", error);
    }
}

// Kept recovery must survive every later clean-up of temporaries in this process.
void protectTemporary(const Path& temporaryURL, UserDefaults& defaults)
{
    changeRegistry([&] {
        if (permitsRecoveryMutation(defaults, &SharedRecoveryProcessLease::shared()))
            protectTemporaryFileAfterFailedReplacement(temporaryURL, defaults);
    });
}

// The displaced package is gone: the temporary needs neither protection nor registration.
void releaseTemporary(const Path& temporaryURL, UserDefaults& defaults)
{
    {
        std::lock_guard guard(registryLock());
        replacementFailureProtectedPaths().erase(DurableTemporaryJournal::standardizedPath(temporaryURL));
    }
    changeRegistry([&] { unregisterPendingTemporaryFile(temporaryURL, defaults); });
}

std::optional<DurableTemporaryIdentity> identityOrNone(const Path& url, FileSystem& fileSystem)
{
    try {
        return DurableTemporaryIdentity::capture(url, fileSystem);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool contains(const std::vector<std::string>& paths, const std::string& path)
{
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

enum class DisplacedEvidence { gone, keptAsRecovery, cleanupPending };

// Proves the package at the displaced location against what was recorded before the rename and
// journals the outcome. Throws when a capture or a journal write fails.
DisplacedEvidence journalDisplacedEvidence(const Path& temporaryURL, const Path& displaced, const DurableTemporaryIdentity& expectedIdentity,
    const ProjectBundleDurableVersion& expectedVersion, FileSystem& fileSystem, DurableTemporaryJournal& journal)
{
    auto found = DurableTemporaryIdentity::capture(displaced, fileSystem);
    if (!found)
        return DisplacedEvidence::gone;
    if (*found != expectedIdentity) {
        journal.preserveRecovery(temporaryURL, displaced, found, std::nullopt, std::nullopt);
        return DisplacedEvidence::keptAsRecovery;
    }
    auto version = ProjectBundleDurableVersionCapture::capture(displaced, fileSystem);
    if (version != expectedVersion) {
        journal.preserveRecovery(temporaryURL, displaced, expectedIdentity, std::nullopt, version);
        return DisplacedEvidence::keptAsRecovery;
    }
    journal.markCleanupPending(temporaryURL, displaced, expectedIdentity, std::nullopt, expectedVersion);
    return DisplacedEvidence::cleanupPending;
}

// Removes the displaced package through the sweep's claim; answers whether it is gone.
bool sweepDisplacedPackage(const Path& temporaryURL, const Path& displaced, DurableTemporaryJournal& journal)
{
    std::vector<DurableTemporaryRecord> records;
    try {
        records = journal.recordsSnapshot();
    } catch (const std::exception& error) {
        logFailure("Could not securely claim displaced cleanup; preserving recovery", error);
        return false;
    }
    auto record = std::find_if(records.begin(), records.end(),
        [&](const DurableTemporaryRecord& candidate) { return candidate.temporaryPath == temporaryURL.string(); });
    if (record == records.end())
        return false;
    auto result = journal.sweep({ *record });
    return contains(result.removedPaths, displaced.string()) || contains(result.clearedPaths, displaced.string());
}

}

void completeAtomicRenameInstallation(const std::filesystem::path& temporaryURL, const std::filesystem::path& installedURL,
    bool displacedItemAtTemporaryURL, const std::optional<std::filesystem::path>& displacedRecoveryURL,
    const std::optional<DurableTemporaryIdentity>& expectedDisplacedIdentity,
    const std::optional<ProjectBundleDurableVersion>& expectedDisplacedProjectVersion, FileSystem& fileSystem, UserDefaults& defaults,
    DurableTemporaryJournal& journal)
{
    makeUserOutputVisible(installedURL);
    if (!displacedItemAtTemporaryURL) {
        removeOwnedReplacementDirectoryIfEmpty(temporaryURL, fileSystem);
        releaseTemporary(temporaryURL, defaults);
        removeProjectJournalRecord(temporaryURL, journal);
        return;
    }
    auto displaced = displacedRecoveryURL.value_or(temporaryURL);
    if (!expectedDisplacedIdentity || !expectedDisplacedProjectVersion
        || expectedDisplacedProjectVersion->schemaVersion != ProjectBundleDurableVersion::currentSchemaVersion) {
        projectJournalLog().fault("Verified project cleanup lacked full displaced evidence; preserving recovery.");
        preserveProjectRecovery(temporaryURL, displaced, journal, defaults);
        return;
    }
    DisplacedEvidence evidence;
    try {
        evidence = journalDisplacedEvidence(temporaryURL, displaced, *expectedDisplacedIdentity, *expectedDisplacedProjectVersion, fileSystem,
            journal);
    } catch (const std::exception& error) {
        logFailure("Could not journal verified displaced cleanup; preserving recovery", error);
        preserveProjectRecovery(temporaryURL, displaced, journal, defaults);
        return;
    }
    switch (evidence) {
    case DisplacedEvidence::gone:
        removeOwnedReplacementDirectoryIfEmpty(temporaryURL, fileSystem);
        releaseTemporary(temporaryURL, defaults);
        removeProjectJournalRecord(temporaryURL, journal);
        return;
    case DisplacedEvidence::keptAsRecovery:
        protectTemporary(temporaryURL, defaults);
        return;
    case DisplacedEvidence::cleanupPending:
        break;
    }
    if (!sweepDisplacedPackage(temporaryURL, displaced, journal)) {
        protectTemporary(temporaryURL, defaults);
        return;
    }
    removeOwnedReplacementDirectoryIfEmpty(temporaryURL, fileSystem);
    releaseTemporary(temporaryURL, defaults);
}

void preserveProjectRecovery(const std::filesystem::path& temporaryURL, const std::optional<std::filesystem::path>& recoveryURL,
    DurableTemporaryJournal& journal, UserDefaults& defaults)
{
    std::optional<DurableTemporaryIdentity> identity;
    if (recoveryURL)
        identity = identityOrNone(*recoveryURL, journal.fileSystem());
    try {
        journal.preserveRecovery(temporaryURL, recoveryURL, identity, std::nullopt, std::nullopt);
    } catch (const std::exception& error) {
        logFailure("Could not mark project recovery preserved; retaining earlier durable state", error);
    }
    protectTemporary(temporaryURL, defaults);
}

void noteProjectDisplacedRecovery(const std::filesystem::path& temporaryURL, const std::filesystem::path& recoveryURL,
    DurableTemporaryJournal& journal)
{
    auto identity = identityOrNone(recoveryURL, journal.fileSystem());
    try {
        journal.markDisplacedRecovery(temporaryURL, recoveryURL, identity, std::nullopt);
    } catch (const std::exception& error) {
        logFailure("Could not advance displaced recovery journal; retaining prepared state", error);
    }
}

void removeProjectJournalRecord(const std::filesystem::path& temporaryURL, DurableTemporaryJournal& journal)
{
    try {
        journal.removeRecord(temporaryURL);
    } catch (const std::exception& error) {
        logFailure("Could not remove completed project temp journal record; launch reconciliation will retry", error);
    }
}

}
