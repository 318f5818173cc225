#include "app/ui/kit/DesignSystem/Components/DSTonePlate.h"

#include "app/ui/kit/DesignSystem/DSShapes.h"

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
    const QRectF plate(rect());
    // Without a corner radius, a capsule: rounded by half the height.
    const qreal radius = m_cornerRadius ? *m_cornerRadius : plate.height() / 2;
    painter.fillPath(DSShapes::roundedRectangle(plate, radius), m_colors.fill);
    DSShapes::strokeInside(painter, plate, radius, QBrush(m_colors.stroke), 1);
}

}
