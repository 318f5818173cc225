#pragma once

#include <cstdint>

// How long ending a segment may take, as every recorder bounds it: the limits grow with the
// recording's length, so that a long recording's writer has time to finish its file.
namespace kestrovane::RecordingFinalizeLimits {

inline constexpr double streamStopSoftTimeoutSeconds = 15;
double streamStopHardTimeoutSeconds(double recordingDuration);
double finishWritingTimeoutSeconds(double recordingDuration);
// The frames a segment of that length holds at 60 per second, for the timing line.
std::int64_t expectedFrameCount(double durationSeconds);

}
