#include "app/ui/kit/DesignSystem/Components/Swatches/TransparentBackgroundPattern.h"

#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

RGBAColor TransparentBackgroundPattern::baseFill()
{
    return DS::Colors::withOpacity(DS::Colors::neutralWash(), 0.35);
}

RGBAColor TransparentBackgroundPattern::lightSquare()
{
    return DS::Colors::withOpacity(DS::Colors::mix(DS::Colors::neutralWash(), DS::Colors::white(), 0.035), 0.35);
}

qreal TransparentBackgroundPattern::side() const
{
    // A NaN size reads as the smallest square too.
    return std::isnan(tileSize) ? 2 : std::max<qreal>(tileSize, 2);
}

void TransparentBackgroundPattern::paint(QPainter& painter, const QRectF& bounds) const
{
    painter.save();
    painter.setClipRect(bounds, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    painter.fillRect(bounds, DS::Colors::toQColor(baseFill()));
    const qreal s = side();
    // Whole numbers of squares; a rectangle of no size has none, and an absurd one is not walked.
    const int columns = bounds.width() > 0 ? static_cast<int>(std::min(std::ceil(bounds.width() / s), 100000.0)) : 0;
    const int rows = bounds.height() > 0 ? static_cast<int>(std::min(std::ceil(bounds.height() / s), 100000.0)) : 0;
    const QColor light = DS::Colors::toQColor(lightSquare());
    for (int row = 0; row < rows; ++row) {
        for (int column = row % 2; column < columns; column += 2)
            painter.fillRect(QRectF(bounds.left() + column * s, bounds.top() + row * s, s, s), light);
    }
    painter.restore();
}

}
