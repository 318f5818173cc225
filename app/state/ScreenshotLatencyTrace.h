#pragma once

#include <string>

namespace kestrovane {

class Clock;

enum class ScreenshotLatencyKind { display, window, area, interactiveArea };

// Follows one screenshot from its trigger to its preview, for the latency log.
struct ScreenshotLatencyTrace {
    ScreenshotLatencyKind kind = ScreenshotLatencyKind::area;
    // The first 8 characters of a new UUID's text.
    std::string id;
    // Continuous clock.
    double startedAt = 0;

    // A new trace starting now.
    static ScreenshotLatencyTrace begin(ScreenshotLatencyKind, const Clock&);

    bool operator==(const ScreenshotLatencyTrace&) const = default;
};

}
