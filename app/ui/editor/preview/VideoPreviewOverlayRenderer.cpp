#include "app/ui/editor/preview/VideoPreviewOverlayRenderer.h"

#include "platform/image/GaussianBlur.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double cursorShadowOpacity = 0.16;
constexpr double cursorShadowRadius = 0.036;
constexpr double cursorShadowOffsetY = -0.024;

}

void VideoPreviewOverlayRenderer::attach(PreviewLayer& parent)
{
    parent.addSublayer(clickLayer);
    parent.addSublayer(cursorLayer);
    cursorLayer->setContentsGravity(PreviewContentsGravity::resizeAspect);
    cursorLayer->setHidden(true);
}

void VideoPreviewOverlayRenderer::attachKeystrokeLayer(PreviewLayer& parent)
{
    parent.addSublayer(keystrokeLayer);
    keystrokeLayer->setContentsGravity(PreviewContentsGravity::resize);
    keystrokeLayer->setHidden(true);
}

int VideoPreviewOverlayRenderer::quantizedCursorRasterScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0.5)
        return 50;
    // Far beyond any real scale, and within what an int holds.
    return static_cast<int>(std::round(std::min(scale, 1000.0) * 100));
}

double VideoPreviewOverlayRenderer::cursorPressFactor(double depth)
{
    return depth > 1 ? 0.92 : 1 - 0.08 * std::max(0.0, depth);
}

// The compositor draws a shadow from a path, not from a picture's alpha, so the cursor's shadow is drawn
// into its picture, in a margin around it; the bitmap is made only when the cursor's look changes.
void VideoPreviewOverlayRenderer::showCursorRaster(const QImage& picture, Point anchorPixels, double displayScale)
{
    const double d = std::max(displayScale, 1e-6);
    const double pixelWidth = std::max(1, picture.width());
    const double pixelHeight = std::max(1, picture.height());
    lastCursorGeometry = { pixelWidth / d, pixelHeight / d, { anchorPixels.x / pixelWidth, (pixelHeight - anchorPixels.y) / pixelHeight } };

    const double height = std::max(1.0, lastCursorGeometry.height);
    const double blur = cursorShadowRadius * height * d;
    const double drop = -cursorShadowOffsetY * height * d;
    const int margin = static_cast<int>(std::ceil(blur * 1.5 + drop)) + 1;
    QImage shown(picture.width() + 2 * margin, picture.height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull() || shown.isNull()) {
        cursorLayer->setContents(picture);
        cursorLayer->setBounds({ 0, 0, lastCursorGeometry.width, lastCursorGeometry.height });
        cursorLayer->setAnchorPoint(lastCursorGeometry.anchor);
        return;
    }
    shown.fill(Qt::transparent);
    {
        QImage silhouette = shown;
        {
            QPainter painter(&silhouette);
            painter.drawImage(QPointF(margin, margin + drop), picture);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(silhouette.rect(), QColor(0, 0, 0, static_cast<int>(std::lround(255 * cursorShadowOpacity))));
        }
        const QImage shadow = gaussianBlurred(silhouette, blur / 2);
        QPainter painter(&shown);
        painter.drawImage(0, 0, shadow.isNull() ? silhouette : shadow);
        painter.drawImage(margin, margin, picture);
    }
    const double width = shown.width();
    const double tall = shown.height();
    cursorLayer->setContents(std::move(shown));
    cursorLayer->setBounds({ 0, 0, width / d, tall / d });
    cursorLayer->setAnchorPoint({ (anchorPixels.x + margin) / width, (tall - (anchorPixels.y + margin)) / tall });
}

}
