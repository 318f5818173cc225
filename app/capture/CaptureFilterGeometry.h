#pragma once

#include "platform/geometry/Rect.h"

#include <cstdint>
#include <vector>

namespace kestrovane {

// What display resolution and the segment geometry read of a capture content filter: its kind, the
// content it covers and at what scale, and the displays it names.
struct CaptureFilterGeometry {
    // `none` stands for a filter of neither kind, as one that captures an application's windows.
    enum class Style { none, window, display };

    Style style = Style::none;
    // The window's or the display's frame, in global top-left points.
    Rect contentRect;
    // Pixels per point of the content.
    double pointPixelScale = 1;
    // For a display filter, the displays it includes, in order.
    std::vector<std::uint32_t> includedDisplayIDs;

    bool operator==(const CaptureFilterGeometry&) const = default;
};

}
