#pragma once

#include "platform/geometry/Rect.h"

namespace kestrovane {

// One recorded area in the three spaces the recording needs, all in points.
struct AreaCaptureGeometry {
    // On the display's pixel grid, in global bottom-left coordinates (y up).
    Rect alignedCocoaRect;
    // The same area relative to its display: origin at the display's top-left corner, y down.
    Rect localDisplayRect;
    // The same area in global top-left coordinates (y down).
    Rect quartzRect;

    bool operator==(const AreaCaptureGeometry&) const = default;
};

}
