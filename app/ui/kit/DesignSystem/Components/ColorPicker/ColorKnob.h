#pragma once

#include "app/model/coding/RGBAColor.h"

#include <QPointF>

class QPainter;

namespace kestrovane {

// The round knob of the colour picker's square and slider: 14 points across, a border inside its
// circle, and a small shadow (radius 2, one point down) below it.
struct ColorKnob {
    static constexpr qreal diameter = 14;

    RGBAColor fill;
    RGBAColor border;
    qreal borderWidth = 1;
    RGBAColor shadow;

    void paint(QPainter&, QPointF centre) const;
};

}
