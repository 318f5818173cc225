#pragma once

#include <QRectF>

class QPainter;

namespace kestrovane {

// A grip handle of a span's chrome (LiquidSpanChrome draws them; lanes read the geometry): an 18-point
// column flush with the span's end, which is its hit shape, holding a white grip bar 3 points wide (4
// while engaged), inset vertically and shifted 4 points towards the span's inside, so its centre lies
// 13 points inside the edge. The two columns sit at the ends of a row at least 36 points wide centred on
// the span, so on a narrower span they overlap it whole.
struct LiquidSpanHandle {
    enum class Edge { leading, trailing };

    static constexpr double columnWidth = 18;
    static constexpr double barInwardShift = 4;
    static constexpr double barRadius = 1.5;
    static constexpr double restingBarWidth = 3;
    static constexpr double engagedBarWidth = 4;
    static constexpr double barOpacity = 0.96 * 0.85;

    Edge edge = Edge::leading;
    bool isEngaged = false;
    double verticalPadding = 6;

    // The handle's column in the span's frame: the whole height, its hit shape.
    QRectF column(const QRectF& spanFrame) const;
    // Its grip bar.
    QRectF bar(const QRectF& spanFrame) const;
    void paint(QPainter&, const QRectF& spanFrame) const;
};

}
