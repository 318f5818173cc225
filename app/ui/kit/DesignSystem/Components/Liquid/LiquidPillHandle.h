#pragma once

#include <QRectF>

class QPainter;

namespace kestrovane {

// The pill slider's thin white handle: a capsule with a small shadow and, while dragged, a ring of the
// active border at 40 % straddling its outline.
struct LiquidPillHandle {
    // The capsule, sized by the model's table.
    QRectF frame;
    double opacity = 0;
    // The ring's share, 0 at rest to 1 while dragging.
    double ring = 0;

    void paint(QPainter&) const;
};

}
