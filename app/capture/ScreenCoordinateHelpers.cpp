#include "app/capture/ScreenCoordinateHelpers.h"

#include <cmath>

namespace kestrovane {

Rect ScreenCoordinateHelpers::pixelAlignedRect(const Rect& rect, double scale)
{
    const Rect standardized = rect.standardized();
    if (!std::isfinite(scale) || !(scale > 0))
        return standardized;
    const double left = std::floor(standardized.minX() * scale) / scale;
    const double top = std::floor(standardized.minY() * scale) / scale;
    const double right = std::ceil(standardized.maxX() * scale) / scale;
    const double bottom = std::ceil(standardized.maxY() * scale) / scale;
    return { left, top, right - left, bottom - top };
}

}
