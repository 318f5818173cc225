#pragma once

#include "platform/fs/Url.h"

#include <optional>
#include <unordered_set>
#include <vector>

namespace kestrovane {

// Which segments of a recording are kept and which are dropped when some of them turned out unusable.
struct RecordingSegmentSalvage {
    std::vector<Url> kept;
    std::vector<Url> dropped;
    // Every dropped segment comes after the last kept one: the usable segments form an unbroken prefix.
    bool lostOnlyTheEnd = false;

    // Nothing for fewer than two segments, or when nothing is usable or nothing was lost. Unusable URLs
    // that are not among the segments play no part.
    static std::optional<RecordingSegmentSalvage> plan(const std::vector<Url>& segments, const std::unordered_set<Url>& unusable);

    bool operator==(const RecordingSegmentSalvage&) const = default;
};

}
