#include "app/model/recording/RecordedHostTimeFilter.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double keptEndTolerance = 0.000001;

}

bool RecordedHostTimeFilter::isUsable(const CursorVideoSegmentTiming& timing)
{
    return std::isfinite(timing.firstHostTimeSeconds) && std::isfinite(timing.lastHostTimeSeconds)
        && std::isfinite(timing.durationSeconds) && timing.firstHostTimeSeconds <= timing.lastHostTimeSeconds
        && timing.durationSeconds >= 0;
}

std::optional<RecordedHostTimeFilter> RecordedHostTimeFilter::make(const std::vector<CursorVideoSegmentTiming>& kept,
    const std::vector<CursorVideoSegmentTiming>& dropped)
{
    std::optional<RecordedHostTimeFilter> filter;
    for (const auto& timing : kept) {
        if (!isUsable(timing))
            continue;
        if (!filter)
            filter = RecordedHostTimeFilter { timing.firstHostTimeSeconds, timing.lastHostTimeSeconds, {} };
        filter->keptStart = std::min(filter->keptStart, timing.firstHostTimeSeconds);
        filter->keptEnd = std::max(filter->keptEnd, timing.lastHostTimeSeconds);
    }
    if (!filter)
        return std::nullopt;
    for (const auto& timing : dropped)
        if (isUsable(timing))
            filter->droppedRanges.emplace_back(timing.firstHostTimeSeconds, timing.lastHostTimeSeconds);
    return filter;
}

bool RecordedHostTimeFilter::keeps(double hostTimeSeconds) const
{
    if (!(hostTimeSeconds >= keptStart - keptEndTolerance && hostTimeSeconds <= keptEnd + keptEndTolerance))
        return false;
    return std::none_of(droppedRanges.begin(), droppedRanges.end(),
        [&](const auto& range) { return range.first < hostTimeSeconds && hostTimeSeconds < range.second; });
}

}
