#include "app/ui/kit/DesignSystem/Components/Swatches/MixedGradientSwatch.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

namespace kestrovane {

MixedGradientSwatch::MixedGradientSwatch(std::vector<RGBAColor> colors, std::function<void()> onTap, QWidget* parent)
    : BackgroundSwatchButton(std::move(onTap), true, parent)
    , m_colors(std::move(colors))
{
}

void MixedGradientSwatch::setColors(std::vector<RGBAColor> colors)
{
    m_colors = std::move(colors);
    update();
}

void MixedGradientSwatch::paintContent(QPainter& painter, const QRectF& bounds) const
{
    if (m_colors.empty())
        return;
    std::vector<DSShapes::GradientStop> stops;
    for (std::size_t index = 0; index < m_colors.size(); ++index)
        stops.push_back({ m_colors[index].normalized(), m_colors.size() > 1 ? double(index) / double(m_colors.size() - 1) : 0 });
    painter.setPen(Qt::NoPen);
    if (stops.size() == 1)
        painter.setBrush(DS::Colors::toQColor(stops.front().color));
    else
        painter.setBrush(DSShapes::linearGradient(bounds, { 0, 0 }, { 1, 1 }, stops));
    painter.drawPath(DSShapes::roundedRectangle(bounds, SwatchCircleButtonStyle::cornerRadius));
}

}
