#include "app/render/LayerCompositing.h"
#include "app/render/export/ScreenshotRenderSteps.h"
#include "platform/image/ImageFormat.h"

#include <QColorSpace>
#include <QPainter>

namespace kestrovane::ScreenshotRender {

std::optional<QImage> finished(const LayerStack& layers, const Rect& canvas, bool flattenToOpaqueWhite)
{
    const Rect area = canvas.integral();
    if (layers.empty() || area.isEmpty() || area.width > 1e5 || area.height > 1e5)
        return std::nullopt;
    QImage bitmap(int(area.width), int(area.height), imagePixelFormat);
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.fill(flattenToOpaqueWhite ? Qt::white : Qt::transparent);
    QPainter painter(&bitmap);
    for (const PlacedLayer& layer : layers) {
        if (layer.scale == 1)
            LayerCompositing::draw(painter, layer.image, area);
        else
            LayerCompositing::drawPlaced(painter, layer.image, layer.scale, 0, 0, area);
    }
    painter.end();
    QImage result = bitmap.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (result.isNull())
        return std::nullopt;
    result.setColorSpace(QColorSpace::SRgb);
    return result;
}

}
