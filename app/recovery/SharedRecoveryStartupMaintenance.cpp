#include "app/recovery/SharedRecoveryStartupMaintenance.h"

#include "app/recovery/SharedRecoveryStartupEditDrafts.h"
#include "app/storage/DurableOutputFile.h"
#include "app/storage/DurableTemporaryJournal.h"
#include "app/storage/RecordingStorageNamespace.h"
#include "app/storage/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"

#include <mutex>

namespace kestrovane::SharedRecoveryStartupMaintenance {

namespace {

std::vector<std::string> legacyPendingPaths(UserDefaults& defaults)
{
    std::lock_guard guard(DurableOutputFile::registryLock());
    return DurableOutputFile::pendingTemporaryPaths(defaults);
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

SharedRecoveryStartupOutcome run(DurableTemporaryJournal& durableJournal, const EditDraftStore& editDraftStore)
{
    return run(durableJournal, editDraftStore, *RecordingStorageNamespace::currentRecoveryUserDefaults(), Iso8601::now());
}

SharedRecoveryStartupOutcome run(DurableTemporaryJournal& durableJournal, const EditDraftStore& editDraftStore, UserDefaults& recoveryDefaults,
    Iso8601::Instant now)
{
    if (auto* lease = durableJournal.sharedRecoveryProcessLease())
        lease->requireMutationOwnership();
    prepareEditDrafts(editDraftStore, now);

    SharedRecoveryStartupOutcome outcome;
    outcome.retainedLegacyPaths = DurableOutputFile::migrateLegacyTemporaryPaths(legacyPendingPaths(recoveryDefaults), durableJournal,
        recoveryDefaults);
    auto swept = durableJournal.sweep(recordsOrFail(durableJournal, outcome.retainedLegacyPaths));
    for (const auto& record : recordsOrFail(durableJournal, outcome.retainedLegacyPaths))
        outcome.recoveryRecordIDs.insert(record.id);
    outcome.preservedPaths = std::move(swept.preservedPaths);
    outcome.regularExportRecoveryPaths = std::move(swept.regularExportRecoveryPaths);
    outcome.uncertainDestinationPaths = std::move(swept.uncertainDestinationPaths);
    return outcome;
}

}
