#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidTrackBackground.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidLayers.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

#include <algorithm>

namespace kestrovane {

void LiquidTrackBackground::paint(QPainter& painter, const QRectF& bounds) const
{
    paint(painter, bounds, hovered ? 1 : 0);
}

void LiquidTrackBackground::paint(QPainter& painter, const QRectF& bounds, double hoverAmount) const
{
    if (bounds.isEmpty())
        return;
    const qreal r = LiquidLayers::radius(radius);
    const auto shape = DSShapes::roundedRectangle(bounds, r);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, DS::Colors::toQColor(DS::Glass::ultraThinMaterial));
    painter.fillPath(shape, DS::Colors::toQColor(DS::Glass::Track::tint));
    const double amount = std::isnan(hoverAmount) ? 0 : std::clamp(hoverAmount, 0.0, 1.0);
    painter.fillPath(shape, DS::Colors::toQColor(DS::Colors::mix(DS::Glass::Track::fill, DS::Glass::Track::fillHover, amount)));
    painter.fillPath(shape, DSShapes::linearGradient(bounds, { 0, 0 }, { 0, 1 }, { { DS::Glass::Track::sheen, 0 }, { DS::Colors::clear, 1 } }));
    LiquidLayers::innerHairline(painter, bounds, r, 0.75,
        DSShapes::linearGradient(bounds, { 0, 0 }, { 0, 1 },
            { { DS::Glass::Track::edgeStroke, 0 }, { DS::Colors::clear, 0.5 }, { DS::Glass::Track::innerShadow, 1 } }));
    painter.restore();
}

}
