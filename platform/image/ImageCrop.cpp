#include "platform/image/ImageCrop.h"

#include <QRectF>
#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double minimumCropSide = 0.01;
constexpr double wholeFrameTolerance = 0.001;

}

QImage croppedImage(const QImage& frame, const std::optional<Rect>& normalizedCropRect)
{
    if (!normalizedCropRect || frame.isNull())
        return frame;
    const Rect& crop = *normalizedCropRect;
    // Within the unit square; NaN edges make the crop empty.
    double left = std::max(crop.minX(), 0.0);
    double right = std::min(crop.maxX(), 1.0);
    double top = std::max(crop.minY(), 0.0);
    double bottom = std::min(crop.maxY(), 1.0);
    if (!(right - left > minimumCropSide) || !(bottom - top > minimumCropSide))
        return frame;
    if (left <= wholeFrameTolerance && top <= wholeFrameTolerance && right >= 1 - wholeFrameTolerance && bottom >= 1 - wholeFrameTolerance)
        return frame;
    double width = frame.width();
    double height = frame.height();
    QRectF pixels(width * left, height * top, std::max(width * (right - left), 1.0), std::max(height * (bottom - top), 1.0));
    QRect kept = pixels.toAlignedRect().intersected(frame.rect());
    if (kept.isEmpty())
        return frame;
    QImage copy = frame.copy(kept);
    return copy.isNull() ? frame : copy;
}

}
