#pragma once

#include <cmath>

namespace kestrovane {

// A coordinate moved onto the device pixel grid: v × s rounded to the nearest integer (halves away
// from zero), divided by s, s being the screen's pixels per point. Without a usable scale the value
// stays as it is. Lines and dots that must be sharp (ruler dots, the playhead, cut lines) go through it.
inline double snappedToPixel(double value, double displayScale)
{
    if (!(displayScale > 0) || !std::isfinite(displayScale))
        return value;
    return std::round(value * displayScale) / displayScale;
}

}
