#include "app/ui/kit/DesignSystem/Components/Swatches/MixedTransparentSwatch.h"

#include "app/ui/kit/DesignSystem/Components/Swatches/TransparentBackgroundPattern.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

namespace kestrovane {

MixedTransparentSwatch::MixedTransparentSwatch(std::function<void()> onTap, QWidget* parent)
    : BackgroundSwatchButton(std::move(onTap), false, parent)
{
}

void MixedTransparentSwatch::paintContent(QPainter& painter, const QRectF& bounds) const
{
    painter.save();
    painter.setClipPath(DSShapes::roundedRectangle(bounds, SwatchCircleButtonStyle::cornerRadius), Qt::IntersectClip);
    TransparentBackgroundPattern { .tileSize = 5 }.paint(painter, bounds);
    painter.restore();
}

}
