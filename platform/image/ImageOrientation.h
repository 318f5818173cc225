#pragma once

#include <QImage>
#include <optional>

namespace kestrovane {

// The image mirrored first (left to right, top to bottom, or both) and then turned clockwise by a
// quarter-turn multiple of degrees (90, 180, 270; others do not turn). Clockwise is as seen on screen,
// with y pointing down: a pixel at (x, y) of a W × H image lands at (H − 1 − y, x) after 90 degrees.
// The pixels are moved, never resampled. None for a null image or when the copy cannot be made.
std::optional<QImage> orientedImage(const QImage&, int degrees, bool flipHorizontally, bool flipVertically);

}
