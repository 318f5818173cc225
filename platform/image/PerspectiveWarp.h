#pragma once

#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/image/ExtentImage.h"

namespace kestrovane {

// The four corners a rectangle is carried to by a perspective warp, in the y-up space of the image.
struct WarpCorners {
    Point topLeft;
    Point topRight;
    Point bottomLeft;
    Point bottomRight;
};

// The image warped so that the corners of `from` land on `to`, sampled smoothly into the whole pixels
// of `target`; what the warped image does not cover is transparent. The image unchanged when the
// corners make no invertible warp; null when memory runs out.
ExtentImage perspectiveWarped(const ExtentImage&, const Rect& from, const WarpCorners& to, const Rect& target);

}
