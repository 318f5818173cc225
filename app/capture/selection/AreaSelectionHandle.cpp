#include "app/capture/selection/AreaSelectionHandle.h"

namespace kestrovane {

namespace {

using Side = AreaSelectionHandlePlacement::Side;

double coordinate(Side side, double minimum, double maximum)
{
    switch (side) {
    case Side::minimum:
        return minimum;
    case Side::middle:
        return (minimum + maximum) / 2;
    case Side::maximum:
        return maximum;
    }
    return minimum;
}

}

AreaSelectionHandlePlacement AreaSelectionHandlePlacement::of(AreaSelectionHandle handle)
{
    switch (handle) {
    case AreaSelectionHandle::topLeft:
        return { Side::minimum, Side::maximum };
    case AreaSelectionHandle::top:
        return { Side::middle, Side::maximum };
    case AreaSelectionHandle::topRight:
        return { Side::maximum, Side::maximum };
    case AreaSelectionHandle::right:
        return { Side::maximum, Side::middle };
    case AreaSelectionHandle::bottomRight:
        return { Side::maximum, Side::minimum };
    case AreaSelectionHandle::bottom:
        return { Side::middle, Side::minimum };
    case AreaSelectionHandle::bottomLeft:
        return { Side::minimum, Side::minimum };
    case AreaSelectionHandle::left:
        return { Side::minimum, Side::middle };
    }
    return {};
}

Point AreaSelectionHandlePlacement::anchor(AreaSelectionHandle handle, const Rect& rect)
{
    const auto placement = of(handle);
    return { coordinate(placement.horizontal, rect.minX(), rect.maxX()), coordinate(placement.vertical, rect.minY(), rect.maxY()) };
}

}
