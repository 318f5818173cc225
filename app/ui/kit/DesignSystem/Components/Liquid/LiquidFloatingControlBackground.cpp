#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingControlBackground.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidLayers.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

namespace kestrovane {

RGBAColor LiquidFloatingControlBackground::fill() const
{
    using State = LiquidFloatingControlState;
    if (overrideFill)
        return *overrideFill;
    switch (state) {
    case State::resting:
        return DS::Glass::Floating::controlRestFill;
    case State::hovered:
        return DS::Glass::Floating::controlFillHover;
    case State::selected:
    case State::accent:
        return DS::Glass::Floating::controlFill;
    case State::destructive:
        return DS::Glass::Floating::destructiveFill();
    case State::destructiveHovered:
        return DS::Glass::Floating::destructiveFillHover();
    }
    return DS::Glass::Floating::controlRestFill;
}

void LiquidFloatingControlBackground::paint(QPainter& painter, const QRectF& bounds) const
{
    const RGBAColor color = fill();
    if (bounds.isEmpty() || color.a <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(DSShapes::roundedRectangle(bounds, LiquidLayers::radius(radius)), DS::Colors::toQColor(color));
    painter.restore();
}

}
