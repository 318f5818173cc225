#pragma once

#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <optional>

namespace kestrovane {

// The drag that moves a filled picture inside a device frame's screen: how far the picture overhangs
// the opening per axis, the opening in the preview's own y-up coordinates, the offset last laid out,
// and the drag under way. All zero and idle when nothing can be dragged.
struct DeviceFrameOffsetDragState {
    struct ActiveDrag {
        Point startPointInView;
        Point startOffset;
        bool hasMoved = false;
        bool operator==(const ActiveDrag&) const = default;
    };

    Size slack;
    Rect screenOpeningInView;
    Point currentOffset;
    std::optional<ActiveDrag> active;

    bool operator==(const DeviceFrameOffsetDragState&) const = default;
};

}
