#pragma once

#include <vector>

namespace kestrovane {

// When a written video frame was displayed, in host time, and where it sits on its segment's timeline.
struct CursorVideoFrameTiming {
    double displayHostTimeSeconds = 0;
    double timelineSeconds = 0;

    bool operator==(const CursorVideoFrameTiming&) const = default;
};

// The host-time span and video duration of one finished segment, to map pointer samples onto video.
struct CursorVideoSegmentTiming {
    double firstHostTimeSeconds = 0;
    double lastHostTimeSeconds = 0;
    double durationSeconds = 0;
    // Sorted by display host time.
    std::vector<CursorVideoFrameTiming> frameTimings;

    bool operator==(const CursorVideoSegmentTiming&) const = default;
};

}
