#include "app/shell/AppEnvironment.h"

#include "app/recovery/SharedRecoveryStartupMaintenance.h"
#include "app/storage/drafts/EditDraftStore.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/Log.h"

#include <cstdint>

namespace kestrovane {

AppEnvironment::AppEnvironment()
    : AppEnvironment(SharedRecoveryProcessLease::shared())
{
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

    auto outcome = SharedRecoveryStartupMaintenance::run(journal, drafts);
    if (!outcome.preservedPaths.empty()) {
        static const Log startupLog("Startup");
        startupLog.notice("Preserved unverified durable recovery items",
            { publicField("count", static_cast<std::int64_t>(outcome.preservedPaths.size())) });
    }
}

}
