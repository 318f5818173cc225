#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

class Clock;

enum class ScreenshotLatencyKind { display, window, area, interactiveArea };

// "display", "window", "area" and "interactive_area"; any other text is no kind.
std::string_view rawValue(ScreenshotLatencyKind);
std::optional<ScreenshotLatencyKind> screenshotLatencyKind(std::string_view rawValue);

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
