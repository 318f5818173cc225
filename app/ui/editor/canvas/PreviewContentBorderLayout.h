#pragma once

#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <optional>

namespace kestrovane {

// Where a bordered screenshot sits in the area drawn for it (preview points, origin top left): the area
// is the content grown by equal margins on both sides of each axis, just enough that the border's reach
// around the window surface (or the whole content) is never cut. A pure value.
struct PreviewContentBorderLayout {
    Size canvasSize;
    Rect contentRect;
    // The window surface in the area; the content rectangle when there is none.
    Rect surfaceRect;

    // `normalizedSurface` is a fraction of the screenshot (origin top left); lengths that are not finite
    // or below 0 count as 0.
    static PreviewContentBorderLayout make(Size sourceSize, const std::optional<Rect>& normalizedSurface, double outwardExtent);

    bool operator==(const PreviewContentBorderLayout&) const = default;
};

}
