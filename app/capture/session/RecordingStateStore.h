#pragma once

#include "platform/geometry/Rect.h"
#include "platform/time/Iso8601.h"

#include <cstdint>
#include <optional>

namespace kestrovane {

// Plain facts about the running recording, readable without observing the recorder: the application
// state reads them when it builds a project from a finished recording. The recorder copies its
// published recording flags, duration and area here on every assignment. Main thread only.
struct RecordingStateStore {
    bool isRecording = false;
    bool isPaused = false;
    double recordingDuration = 0;
    bool activeRecordingHasAudio = false;
    bool activeRecordingCapturesSystemAudio = false;
    bool activeRecordingCapturesMicrophone = false;
    bool activeRecordingRecordsKeystrokes = false;
    bool activeRecordingIsWindowCapture = false;
    bool activeRecordingPreservesAlpha = false;
    double activeRecordingPixelScale = 2.0;
    double activeRecordingWindowCornerRadius = 10.0;
    // The desktop drew the pointer into the pictures of a segment of this recording.
    bool activeRecordingCursorEmbedded = false;
    std::optional<Iso8601::Instant> recordingStartTime;
    std::optional<Iso8601::Instant> lastTickTime;
    std::optional<Rect> activeAreaRect;
    std::int64_t streamReconnectCount = 0;
    std::optional<Iso8601::Instant> lastHealthDiskProbeAt;
    std::optional<std::int64_t> lastKnownAvailableBytes;

    bool operator==(const RecordingStateStore&) const = default;
};

}
