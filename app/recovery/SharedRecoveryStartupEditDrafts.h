#pragma once

#include "platform/time/Iso8601.h"

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kestrovane {

class EditDraftStore;
class TemporaryRecordingStore;

// The launch recovery's work on the edit drafts, run while the shared recovery lease is in its
// start-up recovery, before the sweep of temporary recordings.
namespace SharedRecoveryStartupMaintenance {

struct EditDraftPreparation {
    // The temporary recordings the drafts left after pruning still name, standardized and resolved.
    std::unordered_set<std::string> draftOwnedPaths;
    // The recordings inside the temporary recordings folder that the drafts pruned now named, in the
    // order of the pruned drafts.
    std::vector<std::string> releasedDraftPaths;
};

// Answers, right before the pruning, whether it may run. A pruned draft's recordings are only safe
// when the launch sweep that follows can take them in; when it cannot, they must stay protected by
// their draft until a launch that can.
using PruneGate = std::function<bool()>;

// Sets unreadable drafts aside and prunes old ones, with nothing excluded or protected: no editor is
// open yet. Never fails; a failure of either step is logged and the rest goes on, and a pruning the
// gate refuses is logged as skipped.
EditDraftPreparation prepareEditDrafts(const EditDraftStore&, const TemporaryRecordingStore& temporaryStore, Iso8601::Instant now,
    const PruneGate& mayPrune = {});
// The same with the default temporary recordings store.
EditDraftPreparation prepareEditDrafts(const EditDraftStore&, Iso8601::Instant now);

}

}
