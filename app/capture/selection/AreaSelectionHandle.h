#pragma once

#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"

#include <array>

namespace kestrovane {

// The eight resize handles of an area selection: its corners and the midpoints of its edges. Top is
// the edge with the larger y (bottom-left coordinates, y up).
enum class AreaSelectionHandle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };

// Every handle, in the order presses are tested against them.
inline constexpr std::array<AreaSelectionHandle, 8> allAreaSelectionHandles {
    AreaSelectionHandle::topLeft,
    AreaSelectionHandle::top,
    AreaSelectionHandle::topRight,
    AreaSelectionHandle::right,
    AreaSelectionHandle::bottomRight,
    AreaSelectionHandle::bottom,
    AreaSelectionHandle::bottomLeft,
    AreaSelectionHandle::left,
};

// Where a handle sits along each axis of the rectangle: on its minimum edge, its middle or its maximum
// edge. A handle off the middle drags that edge.
struct AreaSelectionHandlePlacement {
    enum class Side { minimum, middle, maximum };

    Side horizontal = Side::middle;
    Side vertical = Side::middle;

    static AreaSelectionHandlePlacement of(AreaSelectionHandle);
    // The handle's point on the rectangle.
    static Point anchor(AreaSelectionHandle, const Rect&);
};

}
