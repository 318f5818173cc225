#include "app/recovery/SharedRecoveryStartupEditDrafts.h"

#include "app/storage/drafts/EditDraftStore.h"
#include "platform/log/Log.h"

namespace kestrovane::SharedRecoveryStartupMaintenance {

namespace {

const Log& draftLog()
{
    static const Log log("EditDraft");
    return log;
}

}

EditDraftPreparation prepareEditDrafts(const EditDraftStore& store, Iso8601::Instant now)
{
    try {
        store.quarantineCorruptDrafts(now, {});
    } catch (const std::exception& error) {
        draftLog().error("Launch draft quarantine failed", { privateField("error", error.what()) });
    }
    try {
        store.prune(now, {});
    } catch (const std::exception& error) {
        draftLog().error("Launch draft pruning failed", { privateField("error", error.what()) });
    }
    return { store.referencedTemporaryRecordingPaths({}) };
}

}
