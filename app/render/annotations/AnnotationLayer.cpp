#include "app/render/annotations/AnnotationLayer.h"

#include "platform/image/ImageFormat.h"

#include <QPainter>

namespace kestrovane {

void AnnotationLayer::drawOnto(QPainter& painter, double opacity) const
{
    if (pixels.isNull() || !(opacity > 0))
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * std::min(opacity, 1.0));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(origin, pixels);
    painter.restore();
}

QImage AnnotationLayer::toImage() const
{
    QImage image(size, imagePixelFormat);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawOnto(painter);
    return image;
}

}
