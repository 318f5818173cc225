#pragma once

#include <QPainterPath>
#include <QRectF>

namespace kestrovane {

// The compact slider's fill: rounded on its leading side and square at its trailing edge, where it
// meets the thumb. A rectangle too narrow for both rounded corners is one rounded rectangle. The
// radius is never animated.
struct LiquidCompactSliderProgressShape {
    qreal leadingRadius = 0;

    QPainterPath path(const QRectF&) const;

    bool operator==(const LiquidCompactSliderProgressShape&) const = default;
};

}
