#pragma once

#include "platform/geometry/Rect.h"

#include <optional>

namespace kestrovane {

// Geometry of a captured window inside its screenshot, in unit coordinates of the picture.
namespace WindowScreenshotGeometry {

// The window surface rectangle cleaned up: none when absent or not finite; otherwise standardized and
// cut to the unit square, and none when that leaves nothing usable (a side below 0.05) or the whole
// square (every edge within 10⁻⁶ of it).
std::optional<Rect> sanitizedSurfaceRect(const std::optional<Rect>&);

}

}
