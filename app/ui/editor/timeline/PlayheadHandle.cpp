#include "app/ui/editor/timeline/PlayheadHandle.h"

namespace kestrovane::PlayheadHandle {

QPainterPath path(const QRectF& rect)
{
    const double x = rect.x();
    const double y = rect.y();
    const double w = rect.width();
    const double h = rect.height();
    QPainterPath shape;
    shape.moveTo(x, y + 2);
    shape.quadTo(x, y, x + 2, y);
    shape.lineTo(x + w - 2, y);
    shape.quadTo(x + w, y, x + w, y + 2);
    shape.lineTo(x + w, y + h - 6);
    shape.lineTo(x + w / 2, y + h);
    shape.lineTo(x, y + h - 6);
    shape.closeSubpath();
    return shape;
}

}
