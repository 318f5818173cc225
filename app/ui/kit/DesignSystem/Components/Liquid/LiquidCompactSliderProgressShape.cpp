#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSliderProgressShape.h"

#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

QPainterPath LiquidCompactSliderProgressShape::path(const QRectF& rect) const
{
    const qreal leading = std::isfinite(leadingRadius) ? std::max<qreal>(leadingRadius, 0) : 0;
    const qreal r = std::min(rect.height() / 2, std::min(rect.width() / 2, leading));
    if (!(rect.width() > 2 * r))
        return DSShapes::roundedRectangle(rect, r);
    QPainterPath path;
    path.moveTo(rect.right(), rect.top());
    path.lineTo(rect.left() + r, rect.top());
    path.quadTo(rect.left(), rect.top(), rect.left(), rect.top() + r);
    path.lineTo(rect.left(), rect.bottom() - r);
    path.quadTo(rect.left(), rect.bottom(), rect.left() + r, rect.bottom());
    path.lineTo(rect.right(), rect.bottom());
    path.closeSubpath();
    return path;
}

}
