#include "app/recovery/SharedRecoveryStartupMaintenance.h"

#include "app/recovery/SharedRecoveryStartupEditDrafts.h"
#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/Log.h"

#include <functional>
#include <mutex>

namespace kestrovane::SharedRecoveryStartupMaintenance {

namespace {

std::vector<std::string> legacyPendingPaths(UserDefaults& defaults)
{
    std::lock_guard guard(DurableOutputFile::registryLock());
    return DurableOutputFile::pendingTemporaryPaths(defaults);
}

const Log& maintenanceLog()
{
    static const Log log("SharedRecoveryStartup");
    return log;
}

// Temporary names of ours whose writers ended before this process: those that cannot be removed
// are answered; a folder that cannot be looked through is answered as a whole.
std::vector<std::string> removeLeftoverTemporaryNames(DurableTemporaryJournal& journal, UserDefaults& recoveryDefaults, FileTime olderThan)
{
    std::vector<std::string> kept;
    auto sweepFolder = [&](const std::filesystem::path& folder, const std::function<std::vector<std::filesystem::path>()>& remove) {
        try {
            for (const auto& path : remove())
                kept.push_back(path.string());
        } catch (const std::exception& error) {
            maintenanceLog().error("Could not look for leftover temporary files", { privateField("folder", folder.string()),
                privateField("error", error.what()) });
            kept.push_back(folder.string());
        }
    };
    sweepFolder(journal.storageURL().parent_path(), [&] { return journal.removeLeftoverTemporaryFiles(olderThan); });
    auto suites = recoveryDefaults.file().parent_path();
    sweepFolder(suites, [&] { return UserDefaults::removeLeftoverWrites(suites, olderThan); });
    for (const auto& path : kept)
        maintenanceLog().error("Kept a leftover temporary file that could not be removed", { privateField("path", path) });
    return kept;
}

// Drafts first, so that the sweep knows which recordings drafts still own and which they released.
// Pruning waits for a launch that can read the recording journals: the recordings of a draft pruned
// now would count as released only at this launch, whose sweep is about to stop, and the next
// launch's clean-up would take them as anybody's.
SharedRecoveryStartupMaintenance::EditDraftPreparation prepareDrafts(const EditDraftStore& editDraftStore, const RecordingRecovery& recordings,
    Iso8601::Instant now)
{
    const auto& store = recordings.temporaryStore;
    return prepareEditDrafts(editDraftStore, store, now,
        [&] { return CrashedRecordingSweeper::unreadableRecordingJournalURLs(store.sessionJournal(), store.rescueStore()).empty(); });
}

void rescueRecordings(const RecordingRecovery& recordings, const SharedRecoveryStartupMaintenance::EditDraftPreparation& drafts)
{
    try {
        const auto& store = recordings.temporaryStore;
        CrashedRecordingSweeper::performLaunchSweepAndCleanup(recordings.playableFileCheck, store.sessionJournal(), store.rescueStore(), store,
            { drafts.draftOwnedPaths.begin(), drafts.draftOwnedPaths.end() }, drafts.releasedDraftPaths, recordings.pool);
    } catch (const CrashedRecordingSweeper::LaunchRecoveryError& error) {
        throw SharedRecoveryStartupError::unreadableRecordingJournals(error.journalURLs());
    }
}

// A journal that cannot be read may hold the only record of a displaced file: nothing it governs is
// touched, and the journal is reported instead.
std::vector<DurableTemporaryRecord> recordsOrFail(DurableTemporaryJournal& journal, const std::vector<std::string>& retainedLegacyPaths)
{
    try {
        return journal.recordsSnapshot();
    } catch (const std::exception&) {
        throw SharedRecoveryStartupError::unreadableDurableOutputJournal(journal.storageURL(), retainedLegacyPaths);
    }
}

}

SharedRecoveryStartupOutcome run(DurableTemporaryJournal& durableJournal, const EditDraftStore& editDraftStore, const RecordingRecovery& recordings)
{
    return run(durableJournal, editDraftStore, recordings, *RecordingStorageNamespace::currentRecoveryUserDefaults(), Iso8601::now());
}

SharedRecoveryStartupOutcome run(DurableTemporaryJournal& durableJournal, const EditDraftStore& editDraftStore, const RecordingRecovery& recordings,
    UserDefaults& recoveryDefaults, Iso8601::Instant now, FileTime leftoversBefore)
{
    if (auto* lease = durableJournal.sharedRecoveryProcessLease())
        lease->requireMutationOwnership();
    rescueRecordings(recordings, prepareDrafts(editDraftStore, recordings, now));

    SharedRecoveryStartupOutcome outcome;
    outcome.retainedLegacyPaths = DurableOutputFile::migrateLegacyTemporaryPaths(legacyPendingPaths(recoveryDefaults), durableJournal,
        recoveryDefaults);
    auto swept = durableJournal.sweep(recordsOrFail(durableJournal, outcome.retainedLegacyPaths), leftoversBefore);
    for (const auto& record : recordsOrFail(durableJournal, outcome.retainedLegacyPaths))
        outcome.recoveryRecordIDs.insert(record.id);
    outcome.preservedPaths = std::move(swept.preservedPaths);
    outcome.regularExportRecoveryPaths = std::move(swept.regularExportRecoveryPaths);
    outcome.uncertainDestinationPaths = std::move(swept.uncertainDestinationPaths);
    outcome.leftoverTemporaryPaths = removeLeftoverTemporaryNames(durableJournal, recoveryDefaults, leftoversBefore);
    return outcome;
}

}
