#include "app/ui/editor/preview/PreviewFrameImage.h"

#include "platform/image/BilinearScaling.h"
#include "platform/image/ImageFormat.h"
#include "platform/image/LanczosScaling.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// Opaque RGB32 pixels are our layout's pixels with full alpha: read them as such, without a copy.
QImage inOurLayout(const QImage& pixels)
{
    if (pixels.format() == imagePixelFormat)
        return pixels;
    if (pixels.format() == QImage::Format_RGB32)
        return QImage(pixels.constBits(), pixels.width(), pixels.height(), pixels.bytesPerLine(), imagePixelFormat);
    return pixels.convertToFormat(imagePixelFormat);
}

// The target pixels whose centres lie within the rectangle of the target's y-up space.
QRect coveredPixels(const Rect& extent, QSize target)
{
    if (extent.isNull() || extent.isEmpty() || !extent.isFinite())
        return {};
    const double height = target.height();
    const int left = std::max(0, static_cast<int>(std::ceil(extent.minX() - 0.5)));
    const int right = std::min(target.width() - 1, static_cast<int>(std::floor(extent.maxX() - 0.5 - 1e-9)));
    const int top = std::max(0, static_cast<int>(std::ceil(height - extent.maxY() - 0.5)));
    const int bottom = std::min(target.height() - 1, static_cast<int>(std::floor(height - extent.minY() - 0.5 - 1e-9)));
    if (right < left || bottom < top)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Lanczos scales whole source pixels, so a picture zoomed past the pixels it reads would make an
// enlargement far larger than the target; such a zoom is sampled bilinearly instead.
bool lanczosFits(const QRect& area, double scale)
{
    const double enlarged = (area.width() + 8 * scale) * (area.height() + 8 * scale);
    return std::isfinite(enlarged) && enlarged <= 4.0 * area.width() * area.height() + 1e6;
}

}

PreviewFrameImage PreviewFrameImage::of(std::shared_ptr<const QImage> pixels)
{
    PreviewFrameImage image;
    if (!pixels || pixels->isNull())
        return image;
    const double width = pixels->width();
    const double height = pixels->height();
    image.extent = { 0, 0, width, height };
    image.pixelOrigin = { 0, height };
    image.sampleArea = pixels->rect();
    image.pixels = std::move(pixels);
    return image;
}

PreviewFrameImage PreviewFrameImage::translated(double dx, double dy) const
{
    PreviewFrameImage moved = *this;
    moved.extent = extent.offsetBy(dx, dy);
    moved.pixelOrigin = { pixelOrigin.x + dx, pixelOrigin.y + dy };
    return moved;
}

PreviewFrameImage PreviewFrameImage::cropped(const Rect& rect) const
{
    PreviewFrameImage kept = *this;
    kept.extent = extent.intersection(rect.standardized());
    if (kept.extent.isNull() || isNull()) {
        kept.sampleArea = {};
        return kept;
    }
    const double left = (kept.extent.minX() - pixelOrigin.x) * pixelsPerUnit;
    const double right = (kept.extent.maxX() - pixelOrigin.x) * pixelsPerUnit;
    const double top = (pixelOrigin.y - kept.extent.maxY()) * pixelsPerUnit;
    const double bottom = (pixelOrigin.y - kept.extent.minY()) * pixelsPerUnit;
    const QRect touched(QPoint(static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top))),
        QPoint(static_cast<int>(std::ceil(right)) - 1, static_cast<int>(std::ceil(bottom)) - 1));
    kept.sampleArea = sampleArea.intersected(touched);
    return kept;
}

PreviewFrameImage PreviewFrameImage::scaled(double scale, PreviewResampling resampling) const
{
    PreviewFrameImage grown = *this;
    grown.extent = { extent.x * scale, extent.y * scale, extent.width * scale, extent.height * scale };
    grown.pixelOrigin = { pixelOrigin.x * scale, pixelOrigin.y * scale };
    grown.pixelsPerUnit = pixelsPerUnit / scale;
    grown.resampling = resampling;
    return grown;
}

bool PreviewFrameImage::drawInto(QImage& target, BilinearScalingBuffers& buffers) const
{
    if (target.isNull())
        return false;
    const QRect area = coveredPixels(extent, target.size());
    if (area != target.rect())
        target.fill(Qt::transparent);
    if (isNull() || area.isEmpty() || sampleArea.isEmpty() || !(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit))
        return false;
    const QImage source = inOurLayout(*pixels);
    const double scale = 1 / pixelsPerUnit;
    const double offsetX = pixelOrigin.x;
    const double offsetY = target.height() - pixelOrigin.y;
    if (resampling == PreviewResampling::affine || std::abs(scale - 1) <= 1e-9 || !lanczosFits(area, scale))
        return bilinearScaledInto(source, sampleArea, scale, offsetX, offsetY, target, area, buffers);

    // Lanczos scales from a corner of whole pixels: the pixels the area reads (with the kernel's reach),
    // scaled, then copied in at the nearest whole-pixel position.
    target.fill(Qt::transparent);
    const double reach = 3 * std::max(1.0, pixelsPerUnit);
    const QRect needed = QRect(QPoint(static_cast<int>(std::floor((area.left() - offsetX) * pixelsPerUnit - reach)),
                                   static_cast<int>(std::floor((area.top() - offsetY) * pixelsPerUnit - reach))),
        QPoint(static_cast<int>(std::ceil((area.right() + 1 - offsetX) * pixelsPerUnit + reach)),
            static_cast<int>(std::ceil((area.bottom() + 1 - offsetY) * pixelsPerUnit + reach))))
                             .intersected(sampleArea);
    if (needed.isEmpty())
        return false;
    const double shiftX = offsetX + needed.left() * scale;
    const double shiftY = offsetY + needed.top() * scale;
    const int width = static_cast<int>(std::ceil(needed.width() * scale));
    const int height = static_cast<int>(std::ceil(needed.height() * scale));
    const QImage enlarged = lanczosScaled(source.copy(needed), scale, width, height);
    if (enlarged.isNull())
        return false;
    const QPoint at(static_cast<int>(std::lround(shiftX)), static_cast<int>(std::lround(shiftY)));
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setClipRect(area);
    painter.drawImage(at, enlarged);
    return true;
}

}
