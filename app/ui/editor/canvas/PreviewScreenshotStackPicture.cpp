#include "app/ui/editor/canvas/PreviewScreenshotStackPicture.h"

#include <QPaintDevice>
#include <QPainter>

namespace kestrovane {

PreviewScreenshotStackPicture::Key PreviewScreenshotStackPicture::keyOf(
    const PreviewScreenshotStack::Inputs& inputs, const QTransform& transform, qreal devicePixelRatio, const QRect& pixels, int renderHints)
{
    return {
        .image = inputs.image.cacheKey(),
        .pixelatedImage = inputs.pixelatedImage ? std::optional(inputs.pixelatedImage->cacheKey()) : std::nullopt,
        .mosaicRegions = inputs.mosaicRegions,
        .contentSize = inputs.contentSize,
        .recipe = inputs.recipe,
        .isWindowCapture = inputs.isWindowCapture,
        .surface = inputs.surface,
        .previewCornerRadius = inputs.previewCornerRadius,
        .cornerStyle = inputs.cornerStyle,
        .shadow = inputs.shadow,
        .isCropActive = inputs.isCropActive,
        .transform = transform,
        .devicePixelRatio = devicePixelRatio,
        .pixels = pixels,
        .renderHints = static_cast<int>(renderHints),
    };
}

void PreviewScreenshotStackPicture::paint(QPainter& painter, const PreviewScreenshotStack::Inputs& inputs, const PreviewScreenshotStack& stack)
{
    const QTransform world = painter.worldTransform();
    QPaintDevice* device = painter.device();
    if (!device || world.type() > QTransform::TxScale || world.m11() <= 0 || world.m22() <= 0) {
        m_key.reset();
        m_picture = {};
        stack.paint(painter);
        return;
    }
    // The part of the target the stack may touch, in whole device pixels.
    const qreal ratio = device->devicePixelRatioF();
    const QRectF touched = world.mapRect(stack.bounds()).intersected(QRectF(0, 0, device->width(), device->height()));
    const QRect pixels = QRectF(touched.topLeft() * ratio, touched.size() * ratio).toAlignedRect();
    Key key = keyOf(inputs, world, ratio, pixels, static_cast<int>(painter.renderHints()));
    if (key != m_key || pixels.isEmpty()) {
        m_key = std::move(key);
        m_picture = {};
        stack.paint(painter);
        return;
    }
    if (m_picture.isNull()) {
        QImage picture(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter offscreen(&picture);
        offscreen.setRenderHints(painter.renderHints());
        offscreen.translate(-QPointF(pixels.topLeft()) / ratio);
        offscreen.setWorldTransform(world, true);
        stack.paint(offscreen);
        offscreen.end();
        m_picture = std::move(picture);
        ++m_picturesMade;
    }
    painter.save();
    painter.setWorldTransform(QTransform());
    painter.drawImage(QPointF(pixels.topLeft()) / ratio, m_picture);
    painter.restore();
}

}
