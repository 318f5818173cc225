#include "app/render/LayerCompositing.h"
#include "app/render/export/ScreenshotRenderSteps.h"

#include <QColorSpace>
#include <QPainter>

namespace kestrovane::ScreenshotRender {

std::optional<QImage> finished(const ExtentImage& result, const Rect& canvas, bool flattenToOpaqueWhite)
{
    const Rect area = canvas.integral();
    if (area.isEmpty() || area.width > 1e5 || area.height > 1e5)
        return std::nullopt;
    QImage bitmap(int(area.width), int(area.height), QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.fill(flattenToOpaqueWhite ? Qt::white : Qt::transparent);
    bitmap.setColorSpace(QColorSpace::SRgb);
    QPainter painter(&bitmap);
    LayerCompositing::draw(painter, result, area);
    painter.end();
    return bitmap;
}

}
