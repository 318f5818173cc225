#pragma once

#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"

namespace kestrovane {

// A turn or mirror of a still image, and how it carries what is placed on the image (unit coordinates,
// y down) onto the new image: mirrored first, then turned clockwise by `degrees` (90, 180 or 270; any
// other value does not turn).
struct ImageOrientationChange {
    int degrees = 0;
    bool flipHorizontally = false;
    bool flipVertically = false;

    Point carried(Point) const;
    // Both corners carried, the rectangle spanned between them.
    Rect carried(const Rect&) const;

    bool operator==(const ImageOrientationChange&) const = default;
};

}
