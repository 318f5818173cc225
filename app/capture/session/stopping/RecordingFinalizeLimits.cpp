#include "app/capture/session/stopping/RecordingFinalizeLimits.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::RecordingFinalizeLimits {

double streamStopHardTimeoutSeconds(double recordingDuration)
{
    // A duration that is not finite keeps the floor: the stop is never waited for without end.
    return std::isfinite(recordingDuration) ? std::max(0.1 * recordingDuration, 60.0) : 60;
}

double finishWritingTimeoutSeconds(double recordingDuration)
{
    if (!(recordingDuration > 0) || !std::isfinite(recordingDuration))
        return 120;
    return std::clamp(0.15 * recordingDuration + 30, 120.0, 600.0);
}

std::int64_t expectedFrameCount(double durationSeconds)
{
    const double frames = std::round(durationSeconds * 60);
    // Only a log line reads it: what cannot be counted reads as none.
    if (!std::isfinite(frames) || std::fabs(frames) >= 9.2e18)
        return 0;
    return static_cast<std::int64_t>(frames);
}

}
