#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillTicks.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/PillSliderModel.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"

#include <QPainter>

namespace kestrovane {

void LiquidPillTicks::paint(QPainter& painter, const PillSliderModel& model, const QRectF& row) const
{
    if (opacity <= 0 || row.width() <= 0)
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < PillSliderModel::tickCount; ++i) {
        const double mix = on[size_t(i)];
        const QRectF dot = model.tickRect(row, i);
        const double scale = 1 + (onScale - 1) * mix;
        const QRectF drawn(dot.center() - QPointF(dot.width() * scale / 2, dot.height() * scale / 2), dot.size() * scale);
        painter.setBrush(DS::Colors::toQColor(DS::Colors::mix(DS::Glass::sliderTickOff, DS::Glass::sliderTickOn, mix)));
        painter.drawEllipse(drawn);
    }
    painter.restore();
}

}
