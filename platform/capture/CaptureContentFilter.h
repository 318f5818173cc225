#pragma once

#include "platform/geometry/Rect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrovane {

// What a capture stream records: one display (optionally leaving out applications and windows), or one
// window on its own. Rectangles are in points of the desktop's top-left space, whose origin is the
// primary display's top-left corner.
struct CaptureContentFilter {
    enum class Style { display, window };

    Style style = Style::display;
    // The display's RandR output, for a display filter.
    std::optional<std::uint64_t> displayID;
    // The top-level window, for a window filter.
    std::optional<std::uint64_t> windowID;
    // Owner process ids whose windows stay out of a display capture.
    std::vector<std::int64_t> excludedApplications;
    std::vector<std::uint64_t> excludedWindows;
    // The display's or window's frame.
    Rect contentRect;
    double pointPixelScale = 1;
    std::vector<std::uint64_t> includedDisplayIDs;

    bool operator==(const CaptureContentFilter&) const = default;
};

}
