#include "platform/image/PerspectiveWarp.h"

#include "platform/image/ImageFormat.h"

#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <new>

namespace kestrovane {

ExtentImage perspectiveWarped(const ExtentImage& image, const Rect& from, const WarpCorners& to, const Rect& target)
{
    const Rect area = target.integral();
    if (image.isNull() || area.isEmpty() || area.width > 1e5 || area.height > 1e5)
        return image;
    // Rows run down, so y is flipped here and only here: the corners become pixel positions of the output.
    auto pixel = [&](Point point) { return QPointF(point.x - area.minX(), area.maxY() - point.y); };
    const QPolygonF source { pixel({ from.minX(), from.maxY() }), pixel({ from.maxX(), from.maxY() }), pixel({ from.maxX(), from.minY() }),
        pixel({ from.minX(), from.minY() }) };
    const QPolygonF destination { pixel(to.topLeft), pixel(to.topRight), pixel(to.bottomRight), pixel(to.bottomLeft) };
    QTransform warp;
    if (!QTransform::quadToQuad(source, destination, warp) || !warp.isInvertible())
        return image;
    try {
        QImage output(static_cast<int>(area.width), static_cast<int>(area.height), imagePixelFormat);
        if (output.isNull())
            return {};
        output.fill(Qt::transparent);
        QPainter painter(&output);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(warp);
        const Rect extent = image.extent();
        painter.drawImage(pixel({ extent.minX(), extent.maxY() }), image.pixels());
        painter.end();
        return ExtentImage(std::move(output), area.origin());
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}
