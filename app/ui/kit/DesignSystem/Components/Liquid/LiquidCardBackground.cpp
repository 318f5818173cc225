#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCardBackground.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidLayers.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

#include <algorithm>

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

void LiquidCardBackground::paint(QPainter& painter, const QRectF& bounds, double hoverAmount) const
{
    const double amount = std::clamp(hoverAmount, 0.0, 1.0);
    LiquidCardBackground card = *this;
    card.hovered = amount >= 1;
    card.paint(painter, bounds);
    if (active || amount <= 0 || amount >= 1)
        return;
    // Between the two fills, the rest card under a wash of the hover fill's colour that brings its
    // alpha that far towards the hover fill's: painted one layer over the other, the cached layers of
    // the two ends serve every step.
    const RGBAColor rest = DS::Glass::cardFill;
    RGBAColor wash = DS::Glass::cardFillHover;
    wash.a = amount * (wash.a - rest.a) / (1 - rest.a);
    painter.fillPath(DSShapes::roundedRectangle(bounds, LiquidLayers::radius(radius)), DS::Colors::toQColor(wash));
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
