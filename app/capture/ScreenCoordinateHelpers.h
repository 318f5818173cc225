#pragma once

#include "platform/geometry/Rect.h"

namespace kestrovane {

struct ScreenCoordinateHelpers {
    // The smallest rectangle on the pixel grid of `scale` pixels per point that covers the standardised
    // rectangle; for a scale that is not finite and above 0, the standardised rectangle itself.
    static Rect pixelAlignedRect(const Rect&, double scale);
};

}
