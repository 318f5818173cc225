#pragma once

#include "platform/capture/CaptureContentFilter.h"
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

    // What a capture stream's filter covers. Display numbers are RandR output XIDs, which fit 32 bits.
    static CaptureFilterGeometry of(const CaptureContentFilter& filter)
    {
        CaptureFilterGeometry geometry { filter.style == CaptureContentFilter::Style::window ? Style::window : Style::display, filter.contentRect,
            filter.pointPixelScale, {} };
        for (const auto displayID : filter.includedDisplayIDs)
            geometry.includedDisplayIDs.push_back(static_cast<std::uint32_t>(displayID));
        return geometry;
    }
};

}
