#include "app/capture/selection/AreaSelectionHandle.h"

#include <cstddef>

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
    // In the order of the handles' cases.
    static constexpr std::array<AreaSelectionHandlePlacement, 8> placements { {
        { Side::minimum, Side::maximum },
        { Side::middle, Side::maximum },
        { Side::maximum, Side::maximum },
        { Side::maximum, Side::middle },
        { Side::maximum, Side::minimum },
        { Side::middle, Side::minimum },
        { Side::minimum, Side::minimum },
        { Side::minimum, Side::middle },
    } };
    return placements[static_cast<std::size_t>(handle)];
}

Point AreaSelectionHandlePlacement::anchor(AreaSelectionHandle handle, const Rect& rect)
{
    const auto placement = of(handle);
    return { coordinate(placement.horizontal, rect.minX(), rect.maxX()), coordinate(placement.vertical, rect.minY(), rect.maxY()) };
}

}
