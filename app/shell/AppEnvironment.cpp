#include "app/shell/AppEnvironment.h"

#include "app/capture/RecordingMergeService.h"
#include "app/recovery/RecordingRescueStore.h"
#include "app/recovery/SharedRecoveryStartupMaintenance.h"
#include "app/recovery/TemporaryRecordingStore.h"
#include "app/storage/drafts/EditDraftStore.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"

#include <cstdint>

namespace kestrovane {

namespace {

// The application's rescue store, every operation of which requires the lease.
RecordingRescueStore rescueStoreOn(SharedRecoveryProcessLease& lease, std::shared_ptr<UserDefaults> defaults)
{
    return RecordingRescueStore(RecordingRescueStore::Locations {}, std::move(defaults), &lease, FileSystem::real(),
        [&lease] { return TemporaryRecordingStore(std::nullopt, &lease); });
}

}

AppEnvironment::AppEnvironment()
    : AppEnvironment(SharedRecoveryProcessLease::shared())
{
    installRecordingRescue(SharedRecoveryProcessLease::shared());
}

void AppEnvironment::installRecordingRescue(SharedRecoveryProcessLease& lease, std::shared_ptr<UserDefaults> defaults)
{
    if (!defaults)
        defaults = RecordingStorageNamespace::currentRecoveryUserDefaults();
    // Every operation of the store requires the lease itself, so binding it before the lease is ready
    // is safe: until then rescues are refused with the lease's error.
    RecordingRescueOperations::installShared(std::make_shared<RecordingRescueStore>(rescueStoreOn(lease, std::move(defaults))));
}

AppEnvironment::AppEnvironment(SharedRecoveryProcessLease& lease)
{
    lease.start([&lease] { runSharedRecoveryStartup(lease); });
}

void AppEnvironment::runSharedRecoveryStartup(SharedRecoveryProcessLease& lease)
{
    // The application's journal and draft folder, reached under the lease this recovery runs for
    // (the shared one in the application).
    DurableTemporaryJournal journal(DurableTemporaryJournal::sharedStorageURL(), DurableTemporaryJournal::StoragePurpose::projectRecovery, &lease);
    auto preferences = UserDefaults::standard();
    auto applicationDrafts = EditDraftStore::applicationStore(preferences);
    EditDraftStore drafts(applicationDrafts.directoryURL(), applicationDrafts.limits(), &lease, preferences);

    // The recordings folder with the journal, ledger and drafts that protect its files, all on this
    // lease. Only the movie check of the merge service is used: it reads files on the sweep's pool,
    // and the executor it is built with is never asked to run anything.
    const RecordingMergeService mergeService(MainExecutor::shared(), WorkerPool::shared(), &lease);
    const SharedRecoveryStartupMaintenance::RecordingRecovery recordings {
        TemporaryRecordingStore(std::nullopt, TemporaryRecordingStore::defaultRetentionDays, TemporaryRecordingStore::defaultMaxTotalBytes,
            rescueStoreOn(lease, RecordingStorageNamespace::currentRecoveryUserDefaults()), RecordingSessionJournal(std::nullopt, &lease),
            std::make_shared<const EditDraftStore>(drafts), &lease),
        [&mergeService](const Url& url) { mergeService.validatePlayableVideoFile(url); }
    };

    auto outcome = SharedRecoveryStartupMaintenance::run(journal, drafts, recordings);
    if (!outcome.preservedPaths.empty()) {
        static const Log startupLog("Startup");
        startupLog.notice("Preserved unverified durable recovery items",
            { publicField("count", static_cast<std::int64_t>(outcome.preservedPaths.size())) });
    }
}

}
