#include "platform/image/ImageCrop.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double minimumCropSide = 0.01;
constexpr double wholeFrameTolerance = 0.001;

// The whole pixels of an image of `size` within a rectangle in pixels (y down), widened outward and cut
// to the image; none when that leaves nothing or the rectangle is not finite.
std::optional<QRect> pixelsWithin(QSize size, const Rect& pixelRect)
{
    if (!std::isfinite(pixelRect.x) || !std::isfinite(pixelRect.y) || !std::isfinite(pixelRect.width) || !std::isfinite(pixelRect.height))
        return std::nullopt;
    const double left = std::max(std::floor(pixelRect.minX()), 0.0);
    const double top = std::max(std::floor(pixelRect.minY()), 0.0);
    const double right = std::min(std::ceil(pixelRect.maxX()), static_cast<double>(size.width()));
    const double bottom = std::min(std::ceil(pixelRect.maxY()), static_cast<double>(size.height()));
    if (!(right > left) || !(bottom > top))
        return std::nullopt;
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top));
}

}

std::optional<QRect> croppedPixelRect(QSize size, const std::optional<Rect>& normalizedCropRect)
{
    if (!normalizedCropRect || size.isEmpty())
        return std::nullopt;
    const Rect& crop = *normalizedCropRect;
    // Within the unit square; NaN edges make the crop empty.
    double left = std::max(crop.minX(), 0.0);
    double right = std::min(crop.maxX(), 1.0);
    double top = std::max(crop.minY(), 0.0);
    double bottom = std::min(crop.maxY(), 1.0);
    if (!(right - left > minimumCropSide) || !(bottom - top > minimumCropSide))
        return std::nullopt;
    if (left <= wholeFrameTolerance && top <= wholeFrameTolerance && right >= 1 - wholeFrameTolerance && bottom >= 1 - wholeFrameTolerance)
        return std::nullopt;
    double width = size.width();
    double height = size.height();
    Rect pixels { width * left, height * top, std::max(width * (right - left), 1.0), std::max(height * (bottom - top), 1.0) };
    return pixelsWithin(size, pixels);
}

QImage croppedImage(const QImage& frame, const std::optional<Rect>& normalizedCropRect)
{
    if (frame.isNull())
        return frame;
    auto pixels = croppedPixelRect(frame.size(), normalizedCropRect);
    if (!pixels)
        return frame;
    QImage copy = frame.copy(*pixels);
    return copy.isNull() ? frame : copy;
}

// QImage::copy fills whatever lies outside the image with zero pixels, so the rectangle is cut to the
// image before it is asked for a copy.
std::optional<QImage> imageCutToPixels(const QImage& image, const Rect& pixelRect)
{
    if (image.isNull())
        return std::nullopt;
    auto pixels = pixelsWithin(image.size(), pixelRect);
    if (!pixels)
        return std::nullopt;
    QImage copy = image.copy(*pixels);
    if (copy.isNull())
        return std::nullopt;
    return copy;
}

std::array<QRect, 4> pixelsAround(const QRect& whole, const QRect& hole)
{
    const QRect covered = hole & whole;
    if (covered.isEmpty())
        return { whole, QRect(), QRect(), QRect() };
    return {
        QRect(QPoint(whole.left(), whole.top()), QPoint(whole.right(), covered.top() - 1)),
        QRect(QPoint(whole.left(), covered.bottom() + 1), whole.bottomRight()),
        QRect(QPoint(whole.left(), covered.top()), QPoint(covered.left() - 1, covered.bottom())),
        QRect(QPoint(covered.right() + 1, covered.top()), QPoint(whole.right(), covered.bottom())),
    };
}

}
