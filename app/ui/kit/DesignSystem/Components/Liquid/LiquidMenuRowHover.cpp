#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidMenuRowHover.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

#include <algorithm>

namespace kestrovane {

RGBAColor LiquidMenuRowHover::fill(double strength)
{
    const double clamped = strength >= 0 ? std::min(strength, 1.0) : 0;
    return DS::Colors::withOpacity(DS::Glass::menuRowHover, clamped);
}

QRectF LiquidMenuRowHover::highlightRect(const QRectF& row)
{
    return row.adjusted(horizontalInset, 0, -horizontalInset, 0);
}

void LiquidMenuRowHover::paint(QPainter& painter, const QRectF& row, double strength)
{
    const RGBAColor color = fill(strength);
    if (!(color.a > 0))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(DSShapes::roundedRectangle(highlightRect(row), radius), DS::Colors::toQColor(color));
    painter.restore();
}

}
