#pragma once

#include "app/model/coding/RGBAColor.h"

#include <QRectF>

class QPainter;

namespace kestrovane {

// The highlight behind a menu row while the pointer is over it: the menu-row hover fill in a rounded
// rectangle of radius 8, inset 3 on the left and right of the row, at full strength while active and
// gone otherwise. It takes no click; the row animates its strength (in with the glass hover-in motion,
// out with the hover-out one).
struct LiquidMenuRowHover {
    static constexpr qreal radius = 8;
    static constexpr qreal horizontalInset = 3;

    // The fill at the strength, 0 to 1.
    static RGBAColor fill(double strength);
    static QRectF highlightRect(const QRectF& row);
    static void paint(QPainter&, const QRectF& row, double strength);
};

}
