#pragma once

#include "platform/geometry/Rect.h"

#include <QImage>
#include <QRect>
#include <array>
#include <optional>

namespace kestrovane {

// The part of a frame that a normalised crop rectangle (0 to 1, y down from the top) keeps, as a new
// image whose origin is the crop's corner. The frame comes back unchanged when there is no crop, when
// the crop within the frame is not more than 0.01 wide and high, or when it covers the whole frame to
// within 0.001 on every edge. Never fails: a crop that cannot be copied also leaves the frame as it is.
QImage croppedImage(const QImage&, const std::optional<Rect>& normalizedCropRect);
// The pixels of an image of `size` that `croppedImage` keeps (rows down from the top); none when it
// keeps the frame as it is.
std::optional<QRect> croppedPixelRect(QSize size, const std::optional<Rect>& normalizedCropRect);

// The pixels of the image within a rectangle in pixels (y down from the top), widened outward to whole
// pixels (the floor of its minimum edges, the ceiling of its maximum edges) and cut to the image. None
// when that leaves nothing, when the rectangle is not finite, or when the copy cannot be made.
std::optional<QImage> imageCutToPixels(const QImage&, const Rect& pixelRect);

// The pixels of `whole` outside `hole`: at most four rectangles (the rows above and below the hole, the
// columns beside it), some of them empty; all of `whole` when the two do not meet.
std::array<QRect, 4> pixelsAround(const QRect& whole, const QRect& hole);

}
