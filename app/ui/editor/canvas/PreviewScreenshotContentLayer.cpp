#include "app/ui/editor/canvas/PreviewScreenshotContentLayer.h"

#include "app/ui/editor/canvas/PreviewRoundedRect.h"
#include "app/ui/editor/canvas/PreviewWindowMasks.h"

#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

struct ClipArea {
    QRectF area;

    QPainterPath operator()(const PreviewScreenshotContentClips::RoundedRect& clip) const { return previewRoundedRect(area, clip.radius, clip.style); }
    QPainterPath operator()(const PreviewScreenshotContentClips::InsideSurface& clip) const
    {
        return PreviewWindowRoundedRectMask { clip.rect, clip.radius }.coverage();
    }
    QPainterPath operator()(const PreviewScreenshotContentClips::OutsideSurface& clip) const
    {
        return PreviewWindowOutsideMask { clip.rect, clip.radius }.coverage(area);
    }
    QPainterPath operator()(const PreviewScreenshotContentClips::None&) const { return previewRoundedRect(area, 0); }
};

// The picture stretched over the rectangle as a brush, so that a path of any shape fills with it.
QBrush pictureBrush(const QImage& picture, const QRectF& target)
{
    QBrush brush(picture);
    brush.setTransform(QTransform::fromTranslate(target.x(), target.y()).scale(target.width() / picture.width(), target.height() / picture.height()));
    return brush;
}

}

QRectF PreviewScreenshotContentLayer::pictureRect() const
{
    const QRectF area = previewArea(contentSize);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 || area.isEmpty())
        return {};
    const QSizeF fitted = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatio);
    return { area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2, fitted.width(), fitted.height() };
}

QPainterPath PreviewScreenshotContentLayer::clipArea() const
{
    return std::visit(ClipArea { previewArea(contentSize) }, clip);
}

void PreviewScreenshotContentLayer::paint(QPainter& painter) const
{
    const QRectF picture = pictureRect();
    if (picture.isEmpty())
        return;
    QPainterPath shown;
    shown.addRect(picture);
    shown = shown.intersected(clipArea());
    if (shown.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillPath(shown, pictureBrush(image, picture));
    if (pixelatedImage && !pixelatedImage->isNull() && !mosaicRegions.empty()) {
        const QRectF area = previewArea(contentSize);
        QPainterPath regions;
        regions.setFillRule(Qt::WindingFill);
        for (const Rect& region : mosaicRegions) {
            const Rect r = region.standardized();
            if (r.isFinite() && !r.isEmpty())
                regions.addRect(QRectF(r.minX() * area.width(), r.minY() * area.height(), r.width * area.width(), r.height * area.height()));
        }
        const QPainterPath mosaic = shown.intersected(regions.simplified());
        if (!mosaic.isEmpty())
            painter.fillPath(mosaic, pictureBrush(*pixelatedImage, picture));
    }
    painter.restore();
}

}
