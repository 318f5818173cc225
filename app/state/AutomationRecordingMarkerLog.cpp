#include "app/state/AutomationRecordingMarkerLog.h"

#include "app/model/recording/RecordingTimelineCut.h"

#include <cmath>
#include <optional>

namespace kestrovane {

namespace {

// Where the marker lands on the kept timeline; none when it is dropped.
std::optional<double> keptTime(double at, const RecordingTimelineCut& cut)
{
    constexpr double tolerance = AutomationRecordingMarkerLog::edgeTolerance;
    if (!std::isfinite(at))
        return std::nullopt;
    double removed = 0;
    for (std::size_t index = 0; index < cut.droppedSpans.size(); ++index) {
        const auto& span = cut.droppedSpans[index];
        if (at >= span.end) {
            removed += span.end - span.start;
            continue;
        }
        if (at <= span.start)
            break;
        if (at - span.start <= tolerance)
            return span.start - removed;
        if (cut.endsWithDroppedSegment && index + 1 == cut.droppedSpans.size())
            return std::nullopt;
        if (span.end - at <= tolerance)
            return span.start - removed;
        return std::nullopt;
    }
    const double time = at - removed;
    if (time <= cut.keptDuration)
        return time;
    if (!cut.endsWithDroppedSegment || time - cut.keptDuration <= tolerance)
        return cut.keptDuration;
    return std::nullopt;
}

}

void AutomationRecordingMarkerLog::applyTimelineCut(const RecordingTimelineCut& cut)
{
    std::vector<ProjectMarker> mapped;
    mapped.reserve(markers.size());
    for (auto& marker : markers) {
        if (auto time = keptTime(marker.at, cut)) {
            marker.at = *time;
            mapped.push_back(std::move(marker));
        }
    }
    markers = std::move(mapped);
}

}
