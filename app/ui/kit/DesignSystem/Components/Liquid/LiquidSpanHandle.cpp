#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanHandle.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

#include <algorithm>

namespace kestrovane {

QRectF LiquidSpanHandle::column(const QRectF& spanFrame) const
{
    // The row of both columns keeps its 36 points; a narrower span has it overflow equally on both sides.
    const double rowWidth = std::max(spanFrame.width(), 2 * columnWidth);
    const double rowLeft = spanFrame.center().x() - rowWidth / 2;
    const double left = edge == Edge::leading ? rowLeft : rowLeft + rowWidth - columnWidth;
    return { left, spanFrame.top(), columnWidth, spanFrame.height() };
}

QRectF LiquidSpanHandle::bar(const QRectF& spanFrame) const
{
    const QRectF inside = column(spanFrame);
    const double width = isEngaged ? engagedBarWidth : restingBarWidth;
    const double centre = inside.center().x() + (edge == Edge::leading ? barInwardShift : -barInwardShift);
    const double height = std::max(0.0, inside.height() - 2 * verticalPadding);
    return { centre - width / 2, inside.center().y() - height / 2, width, height };
}

void LiquidSpanHandle::paint(QPainter& painter, const QRectF& spanFrame) const
{
    const QRectF grip = bar(spanFrame);
    if (grip.isEmpty())
        return;
    DSShadowCache::shared().draw(painter, grip, static_cast<int>(barRadius), 1, DS::Colors::withOpacity(DS::Overlay::light, 0.5), {});
    painter.fillPath(DSShapes::roundedRectangle(grip, barRadius), DS::Colors::toQColor(DS::Colors::white(barOpacity)));
}

}
