#pragma once

#include <QRectF>

#include <array>

class QPainter;

namespace kestrovane {

struct PillSliderModel;

// The pill slider's eleven tick dots, spread evenly over the free width between its label and value:
// tick i is on when the fraction reaches i ÷ 10 (tick 0 always), on ticks grow by 1.3 while the slider
// is dragged. Decoration only: they show tenths of the range, not the detents.
struct LiquidPillTicks {
    // How on each tick is drawn, 0 off to 1 on, on its way after a change.
    std::array<double, 11> on {};
    // The on ticks' scale, 1 at rest.
    double onScale = 1;
    double opacity = 0;

    void paint(QPainter&, const PillSliderModel&, const QRectF& row) const;
};

}
