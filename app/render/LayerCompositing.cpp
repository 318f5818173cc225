#include "app/render/LayerCompositing.h"

#include "platform/image/ImageFormat.h"

#include <QPainter>
#include <cmath>
#include <new>

namespace kestrovane::LayerCompositing {

namespace {

// A transparent image of the rectangle's whole pixels, or none when it is empty or memory runs out.
ExtentImage blank(const Rect& rect)
{
    Rect area = rect.integral();
    if (area.isEmpty() || area.width > 1e5 || area.height > 1e5)
        return {};
    try {
        QImage pixels(static_cast<int>(area.width), static_cast<int>(area.height), imagePixelFormat);
        if (pixels.isNull())
            return {};
        pixels.fill(Qt::transparent);
        return ExtentImage(std::move(pixels), area.origin());
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}

QRectF pixelRect(const Rect& rect, const Rect& canvas)
{
    return QRectF(rect.minX() - canvas.minX(), canvas.maxY() - rect.maxY(), rect.width, rect.height).normalized();
}

ExtentImage clearImage(const Rect& rect)
{
    return blank(rect);
}

ExtentImage solidImage(const QColor& colour, const Rect& rect)
{
    ExtentImage image = blank(rect);
    if (image.isNull())
        return image;
    QImage pixels = image.pixels();
    QPainter painter(&pixels);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(pixelRect(rect, image.extent()), colour);
    painter.end();
    return ExtentImage(std::move(pixels), image.extent().origin());
}

void draw(QPainter& painter, const ExtentImage& layer, const Rect& canvas, double opacity)
{
    if (layer.isNull() || !(opacity > 0))
        return;
    const Rect extent = layer.extent();
    painter.save();
    painter.setOpacity(painter.opacity() * std::min(opacity, 1.0));
    painter.drawImage(QPointF(extent.minX() - canvas.minX(), canvas.maxY() - extent.maxY()), layer.pixels());
    painter.restore();
}

void drawPlaced(QPainter& painter, const ExtentImage& layer, double scale, double dx, double dy, const Rect& canvas)
{
    if (layer.isNull() || !std::isfinite(scale) || !(scale > 0) || !std::isfinite(dx) || !std::isfinite(dy))
        return;
    const Rect extent = layer.extent();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The layer's top-left corner, scaled and moved, in the rows of the canvas.
    painter.translate(dx + scale * extent.minX() - canvas.minX(), canvas.maxY() - dy - scale * extent.maxY());
    painter.scale(scale, scale);
    painter.drawImage(QPointF(0, 0), layer.pixels());
    painter.restore();
}

ExtentImage compositedOver(const ExtentImage& top, const ExtentImage& bottom)
{
    if (top.isNull())
        return bottom;
    if (bottom.isNull())
        return top;
    const Rect united = top.extent().united(bottom.extent());
    ExtentImage result = united == bottom.extent() ? ExtentImage(bottom.pixels().copy(), united.origin()) : blank(united);
    if (result.isNull())
        return {};
    QImage pixels = result.pixels();
    QPainter painter(&pixels);
    if (united != bottom.extent())
        draw(painter, bottom, united);
    draw(painter, top, united);
    painter.end();
    return ExtentImage(std::move(pixels), united.origin());
}

}
