#pragma once

#include "app/storage/drafts/EditDraftLimits.h"
#include "platform/time/Iso8601.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace kestrovane {

// Which drafts to delete: interrupted and expired ones first, then the oldest restorable ones beyond
// the count limit, then whatever brings the total size within its limit. Drafts of newer versions
// and protected drafts are never chosen, even when a limit then stays exceeded.
namespace EditDraftPrunePlanner {

struct Candidate {
    enum class Kind { restorable, newer, quarantined, incomplete };

    Uuid draftID;
    Kind kind = Kind::restorable;
    Iso8601::Instant writtenAt; // the envelope's time for a restorable draft, else the folder's
    std::int64_t sizeBytes = 0;

    bool operator==(const Candidate&) const = default;
};

// In the order chosen.
std::vector<Uuid> draftsToRemove(std::vector<Candidate>, Iso8601::Instant now, const std::unordered_set<Uuid>& protecting, const EditDraftLimits&);

}

}
