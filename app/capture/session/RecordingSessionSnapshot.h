#pragma once

#include "platform/geometry/Rect.h"
#include "platform/time/Iso8601.h"

#include <optional>

namespace kestrovane {

// The screen recorder's session state as one value: the recorder copies its properties in, hands the
// copy to the coordinator and writes every field of the result back. Its own properties stay the
// source of truth.
struct RecordingSessionSnapshot {
    bool isPaused = false;
    std::optional<Rect> activeAreaRect;
    bool activeRecordingIsWindowCapture = false;
    bool activeRecordingPreservesAlpha = false;
    double activeRecordingPixelScale = 1;
    double activeRecordingWindowCornerRadius = 0;
    std::optional<Iso8601::Instant> recordingStartTime;
    std::optional<Iso8601::Instant> segmentStartWallClock;
    double accumulatedWallClock = 0;
    double recordingDuration = 0;
    // Absent until the first tick of the recording.
    std::optional<Iso8601::Instant> lastTickTime;
    int streamReconnectCount = 0;
};

}
