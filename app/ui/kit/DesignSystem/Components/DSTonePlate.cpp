#include "app/ui/kit/DesignSystem/Components/DSTonePlate.h"

#include <QPainter>

namespace kestrovane {

DSTonePlate::DSTonePlate(const DS::ToneColors& colors, std::optional<qreal> cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_colors(colors)
    , m_cornerRadius(cornerRadius)
{
}

void DSTonePlate::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = m_cornerRadius ? std::max<qreal>(0, *m_cornerRadius - 0.5) : plate.height() / 2;
    painter.setPen(QPen(m_colors.stroke, 1));
    painter.setBrush(m_colors.fill);
    painter.drawRoundedRect(plate, radius, radius);
}

}
