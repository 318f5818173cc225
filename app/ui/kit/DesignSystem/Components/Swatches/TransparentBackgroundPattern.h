#pragma once

#include "app/model/coding/RGBAColor.h"

#include <QRectF>

class QPainter;

namespace kestrovane {

// The checkerboard that stands for a transparent background: the faint wash with lighter squares where
// row and column add up to an even number, the top-left square light. Squares are at least 2 points;
// the last row and column are cut by the rectangle. The same colours whatever the desktop's theme.
struct TransparentBackgroundPattern {
    qreal tileSize = 5;

    static RGBAColor baseFill();
    static RGBAColor lightSquare();
    qreal side() const;

    // Fills the rectangle, which stands for a canvas whose top-left corner is its own.
    void paint(QPainter&, const QRectF&) const;
};

}
