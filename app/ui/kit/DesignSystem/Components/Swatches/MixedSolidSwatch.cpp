#include "app/ui/kit/DesignSystem/Components/Swatches/MixedSolidSwatch.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

namespace kestrovane {

MixedSolidSwatch::MixedSolidSwatch(RGBAColor color, std::function<void()> onTap, QWidget* parent)
    : BackgroundSwatchButton(std::move(onTap), false, parent)
    , m_color(color)
{
}

void MixedSolidSwatch::setColor(const RGBAColor& color)
{
    m_color = color;
    update();
}

void MixedSolidSwatch::paintContent(QPainter& painter, const QRectF& bounds) const
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(DS::Colors::toQColor(m_color.normalized()));
    painter.drawPath(DSShapes::roundedRectangle(bounds, SwatchCircleButtonStyle::cornerRadius));
}

}
