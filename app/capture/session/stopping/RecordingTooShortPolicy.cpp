#include "app/capture/session/stopping/RecordingTooShortPolicy.h"

#include <cmath>

namespace kestrovane::RecordingTooShortPolicy {

namespace {

bool isUsable(const CursorVideoSegmentTiming& timing)
{
    return std::isfinite(timing.firstHostTimeSeconds) && std::isfinite(timing.lastHostTimeSeconds) && std::isfinite(timing.durationSeconds)
        && timing.lastHostTimeSeconds >= timing.firstHostTimeSeconds && timing.durationSeconds >= 0;
}

}

double recordedMediaSeconds(const std::vector<CursorVideoSegmentTiming>& of)
{
    double seconds = 0;
    for (const auto& timing : of) {
        if (isUsable(timing))
            seconds += timing.durationSeconds;
    }
    return seconds;
}

bool isTooShort(double accumulatedWallClockSeconds, const std::vector<CursorVideoSegmentTiming>& segmentTimings)
{
    return accumulatedWallClockSeconds < minimumSeconds && recordedMediaSeconds(segmentTimings) < minimumSeconds;
}

}
