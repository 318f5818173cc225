#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingBarBackground.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidLayers.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

#include <sstream>

namespace kestrovane {

namespace {

using Prominence = LiquidFloatingSurfaceProminence;

RGBAColor tint(Prominence prominence)
{
    switch (prominence) {
    case Prominence::standard:
        return DS::Glass::Floating::standardTint;
    case Prominence::capture:
        return DS::Glass::Floating::captureTint;
    case Prominence::strong:
        return DS::Glass::Floating::strongTint;
    }
    return DS::Glass::Floating::standardTint;
}

double baseOpacity(Prominence prominence)
{
    switch (prominence) {
    case Prominence::standard:
        return 0.45;
    case Prominence::capture:
        return 0.70;
    case Prominence::strong:
        return 0.78;
    }
    return 0.45;
}

}

std::vector<DSShadow> LiquidFloatingBarBackground::shadows() const
{
    if (shadow == LiquidFloatingSurfaceShadow::rich)
        return { { DS::Colors::black(0.26), 7, { 0, 4 } }, { DS::Colors::black(0.20), 3, { 0, 1 } } };
    return { { DS::Colors::black(0.25), 2, { 0, 1 } }, { DS::Colors::black(0), 0, { 0, 0 } } };
}

QMarginsF LiquidFloatingBarBackground::shadowReach(qreal devicePixelRatio) const
{
    return DSCompositedLayers::reach(shadows(), devicePixelRatio);
}

void LiquidFloatingBarBackground::paint(QPainter& painter, const QRectF& bounds) const
{
    const qreal r = LiquidLayers::radius(radius);
    std::ostringstream key;
    key << "floatingBar:" << r << ':' << static_cast<int>(prominence);
    DSCompositedLayers::shared().paint(painter, bounds, key.str(), [&](QPainter& layers, const QRectF& frame) {
        const auto shape = DSShapes::roundedRectangle(frame, r);
        layers.fillPath(shape, DS::Colors::toQColor(DS::Glass::ultraThinMaterial));
        layers.fillPath(shape, DS::Colors::toQColor(tint(prominence)));
        const auto base = DS::Colors::mix(DS::Colors::neutralWash(), DS::Colors::white(), 0.035);
        layers.fillPath(shape, DS::Colors::toQColor(DS::Colors::withOpacity(base, baseOpacity(prominence))));
        LiquidLayers::innerHairline(layers, frame, r, 1, LiquidLayers::surfaceSheen(frame));
        DSShapes::strokeInside(layers, frame, r, DS::Glass::cardStroke, 1);
        DSShapes::strokeInside(layers, frame, r, DS::Glass::Floating::edgeStroke, 1);
    }, shadows());
}

}
