#pragma once

#include "app/model/coding/RGBAColor.h"
#include "platform/geometry/Point.h"

#include <variant>
#include <vector>

namespace kestrovane {

// A linear gradient over sRGB stops spread evenly from the start point to the end point, both in unit
// coordinates of the filled area (x to the right, y downward).
struct CanvasLinearGradientFill {
    std::vector<RGBAColor> colors;
    Point startPoint;
    Point endPoint;

    bool operator==(const CanvasLinearGradientFill&) const = default;
};

// What the preview paints behind the content: a gradient, or one colour (clear where a picture is drawn
// instead). Colours are normalised, so a view can use them as they are.
using CanvasBackgroundFill = std::variant<RGBAColor, CanvasLinearGradientFill>;

}
