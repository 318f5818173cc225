#include "app/ui/kit/DesignSystem/Components/ColorPicker/ColorKnob.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

namespace kestrovane {

void ColorKnob::paint(QPainter& painter, QPointF centre) const
{
    const QRectF bounds(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    DSShadowCache::shared().draw(painter, bounds, int(diameter / 2), 2, shadow, QPointF(0, 1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(DS::Colors::toQColor(fill));
    painter.drawEllipse(bounds);
    DSShapes::strokeInside(painter, bounds, diameter / 2, border, borderWidth);
}

}
