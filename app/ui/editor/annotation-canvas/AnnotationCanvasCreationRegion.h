#pragma once

#include "platform/geometry/Rect.h"

#include <cstdint>

namespace kestrovane {

// Where on the canvas new annotations may be made: a rounded rectangle, the corners listed in
// `corners` rounded by the radius.
struct AnnotationCanvasCreationRegion {
    enum Corner : std::uint8_t { topLeft = 1, topRight = 2, bottomLeft = 4, bottomRight = 8, allCorners = 15 };

    Rect screenRect;
    double cornerRadius = 0;
    std::uint8_t corners = allCorners;

    bool operator==(const AnnotationCanvasCreationRegion&) const = default;
};

}
