#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCardBackground.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidLayers.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

#include <sstream>

namespace kestrovane {

std::vector<DSShadow> LiquidCardBackground::shadows() const
{
    return { { DS::Colors::black(0.25), 2, { 0, 1 } }, { active ? DS::Glass::Surface::activeGlow : DS::Colors::clear, 6, { 0, 0 } } };
}

QMarginsF LiquidCardBackground::shadowReach(qreal devicePixelRatio)
{
    return DSCompositedLayers::reach(LiquidCardBackground { .active = true }.shadows(), devicePixelRatio);
}

void LiquidCardBackground::paint(QPainter& painter, const QRectF& bounds) const
{
    paint(painter, bounds, shadows(), DSCompositedLayers::Part::shadowsAndLayers);
}

void LiquidCardBackground::paintCastShadow(QPainter& painter, const QRectF& bounds, const DSShadow& shadow) const
{
    paint(painter, bounds, std::span(&shadow, 1), DSCompositedLayers::Part::shadows);
}

void LiquidCardBackground::paint(QPainter& painter, const QRectF& bounds, std::span<const DSShadow> shadows, DSCompositedLayers::Part part) const
{
    const qreal r = LiquidLayers::radius(radius);
    std::ostringstream key;
    key << "card:" << r << ':' << hovered << ':' << active;
    DSCompositedLayers::shared().paint(painter, bounds, key.str(), [&](QPainter& layers, const QRectF& frame) {
        const RGBAColor fill = active ? DS::Glass::Surface::activeFill : hovered ? DS::Glass::cardFillHover : DS::Glass::cardFill;
        layers.fillPath(DSShapes::roundedRectangle(frame, r), DS::Colors::toQColor(fill));
        LiquidLayers::innerHairline(layers, frame, r, 1, LiquidLayers::surfaceSheen(frame));
        if (active)
            DSShapes::strokeInside(layers, frame, r, DS::Glass::Surface::activeBorder, 1.5);
        else
            DSShapes::strokeInside(layers, frame, r, DS::Glass::cardStroke, 1);
    }, shadows, part);
}

}
