#include "app/editor/screenshot/ImageOrientationChange.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

Point ImageOrientationChange::carried(Point point) const
{
    if (flipHorizontally)
        point.x = 1 - point.x;
    if (flipVertically)
        point.y = 1 - point.y;
    switch (degrees) {
    case 90:
        return { 1 - point.y, point.x };
    case 180:
        return { 1 - point.x, 1 - point.y };
    case 270:
        return { point.y, 1 - point.x };
    default:
        return point;
    }
}

Rect ImageOrientationChange::carried(const Rect& rect) const
{
    const Point first = carried(Point { rect.minX(), rect.minY() });
    const Point second = carried(Point { rect.maxX(), rect.maxY() });
    return { std::min(first.x, second.x), std::min(first.y, second.y), std::abs(first.x - second.x), std::abs(first.y - second.y) };
}

}
