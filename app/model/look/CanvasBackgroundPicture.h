#pragma once

#include "app/model/look/CanvasBackground.h"
#include "platform/geometry/Rect.h"
#include "platform/image/ExtentImage.h"

#include <QImage>
#include <optional>
#include <string>

namespace kestrovane {

// The built-in background pictures, shipped as image resources named "preset_bg_<raw string>".
namespace CanvasBackgroundPicture {

std::string resourceName(CanvasBackgroundPreset);

// The preset's picture; none when the resource is missing or damaged.
std::optional<QImage> cgImage(CanvasBackgroundPreset);

// How a picture of `imageSize` fills `rect` without distortion: scaled by the larger of the two axis
// ratios, then moved so that the centres meet; the overflowing axis is cut equally on both sides.
struct AspectFill {
    double scale = 1;
    double dx = 0;
    double dy = 0;

    bool operator==(const AspectFill&) const = default;
};
std::optional<AspectFill> aspectFill(Size imageSize, const Rect& rect);

// The picture filling `rect` (y-up compositor coordinates) exactly; none without a picture or for an
// empty rectangle.
std::optional<ExtentImage> makeCIImage(CanvasBackgroundPreset, const Rect& rect);
std::optional<ExtentImage> aspectFilled(const QImage& picture, const Rect& rect);

}

}
