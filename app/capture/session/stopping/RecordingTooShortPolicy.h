#pragma once

#include "app/model/recording/CursorVideoTiming.h"

#include <vector>

namespace kestrovane::RecordingTooShortPolicy {

// The shortest recording kept, by wall clock or by media.
inline constexpr double minimumSeconds = 0.3;
// The text of the error a discarded recording's stop fails with.
inline constexpr const char* tooShortMessage = "Recording too short";

// The media the finished segments hold, counting only timings whose values are usable: finite, the
// last frame not before the first and a duration of zero or more.
double recordedMediaSeconds(const std::vector<CursorVideoSegmentTiming>& of);

// Either measure reaching the minimum keeps the recording.
bool isTooShort(double accumulatedWallClockSeconds, const std::vector<CursorVideoSegmentTiming>& segmentTimings);

}
