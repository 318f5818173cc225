#pragma once

#include "app/model/look/DeviceFrameStyle.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Size.h"
#include "platform/geometry/Transform3D.h"

#include <optional>

namespace kestrovane {

// A device frame turned in perspective about its centre (y downwards), scaled so that it stays inside
// its own untilted bounds.
struct DeviceFrameTiltGeometry {
    Transform3D transform;
    // In (0, 1]; already part of `transform`.
    double fitScale = 1;

    // None for `none`, a progress of 0.0001 or less, or a frame without area; progress above 1 counts
    // as 1.
    static std::optional<DeviceFrameTiltGeometry> make(DeviceFrameTilt, Size frameSize, double progress);

    // A point of a y-up image space projected through the transform about `center` (same space).
    Point projectedCIPoint(Point, Point center) const;

    bool operator==(const DeviceFrameTiltGeometry&) const = default;
};

}
