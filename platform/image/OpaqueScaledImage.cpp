#include "platform/image/OpaqueScaledImage.h"

#include <QPainter>

namespace kestrovane {

std::optional<QImage> opaqueScaledImage(const QImage& image, int width, int height)
{
    if (image.isNull() || width < 1 || height < 1)
        return std::nullopt;
    QImage flattened(width, height, QImage::Format_RGB32);
    if (flattened.isNull())
        return std::nullopt;
    flattened.fill(Qt::white);
    QPainter painter(&flattened);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, width, height), image);
    painter.end();
    return flattened;
}

}
