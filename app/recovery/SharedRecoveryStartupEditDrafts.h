#pragma once

#include "platform/time/Iso8601.h"

#include <string>
#include <unordered_set>

namespace kestrovane {

class EditDraftStore;

// The launch recovery's work on the edit drafts, run while the shared recovery lease is in its
// start-up recovery, before the sweep of temporary recordings.
namespace SharedRecoveryStartupMaintenance {

struct EditDraftPreparation {
    // The temporary recordings the drafts left after pruning still name, standardized and resolved.
    std::unordered_set<std::string> draftOwnedPaths;
};

// Sets unreadable drafts aside and prunes old ones, with nothing excluded or protected: no editor is
// open yet. Never fails; a failure of either step is logged and the rest goes on.
EditDraftPreparation prepareEditDrafts(const EditDraftStore&, Iso8601::Instant now);

}

}
