#include "app/model/recording/RecordingTimelineCut.h"

namespace kestrovane {

RecordingTimelineCut::RecordingTimelineCut(const std::vector<Segment>& segments)
{
    double position = 0;
    for (const auto& segment : segments) {
        // Written so that NaN, which fails every comparison, counts as 0 too.
        const double length = segment.durationSeconds && *segment.durationSeconds >= 0 ? *segment.durationSeconds : 0;
        if (segment.isDropped)
            droppedSpans.push_back({ position, position + length });
        else
            keptDuration += length;
        position += length;
    }
    endsWithDroppedSegment = !segments.empty() && segments.back().isDropped;
}

}
