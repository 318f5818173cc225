#include "app/ui/kit/DesignSystem/Components/Liquid/SwatchFillImage.h"

#include <QPainter>

#include <algorithm>

namespace kestrovane::SwatchFillImage {

void paint(QPainter& painter, const QImage& image, const QRectF& rect)
{
    if (image.isNull() || rect.isEmpty())
        return;
    const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
    const qreal scale = std::max(rect.width() / size.width(), rect.height() / size.height());
    const QSizeF filled = size * scale;
    const QRectF target(rect.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

}
