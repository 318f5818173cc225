#pragma once

#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <cstdint>

namespace kestrovane {

// Where the floating recording overlay goes: the display it belongs to and its window's origin, in
// global coordinates with the origin at the bottom left.
struct RecordingOverlayPlacement {
    // The overlay counts as a box of this size, kept this far from the right and bottom edges of the
    // visible frame.
    static constexpr Size overlaySize { 312, 60 };
    static constexpr double edgeInset = 24;

    std::uint32_t targetDisplayID = 0;
    Point preferredOrigin;

    // The origin that puts the box in the lower right corner of the visible frame. A frame that is not
    // finite, null or empty stands for nothing: the origin is then (0, 0).
    static Point anchoredOrigin(const Rect& visibleFrame);
    // Whether the box at the origin lies entirely inside the visible frame.
    static bool fits(Point origin, const Rect& visibleFrame);

    bool operator==(const RecordingOverlayPlacement&) const = default;
};

}
