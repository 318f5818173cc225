#include "app/model/recording/RecordingSegmentSalvage.h"

#include <algorithm>

namespace kestrovane {

std::optional<RecordingSegmentSalvage> RecordingSegmentSalvage::plan(const std::vector<Url>& segments, const std::unordered_set<Url>& unusable)
{
    if (segments.size() < 2)
        return std::nullopt;
    RecordingSegmentSalvage salvage;
    for (const auto& segment : segments)
        (unusable.contains(segment) ? salvage.dropped : salvage.kept).push_back(segment);
    if (salvage.kept.empty() || salvage.dropped.empty())
        return std::nullopt;
    const auto isUnusable = [&](const Url& segment) { return unusable.contains(segment); };
    // A kept segment exists, so the scan from the end finds one.
    const auto lastUsable = std::find_if_not(segments.rbegin(), segments.rend(), isUnusable).base() - 1;
    salvage.lostOnlyTheEnd = std::none_of(segments.begin(), lastUsable, isUnusable);
    return salvage;
}

}
