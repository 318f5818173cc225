#pragma once

#include <QRectF>

class QPainter;

namespace kestrovane {

// The recessed track behind timeline lanes and clips: the thin material, the track tint, its fill
// (lighter while hovered), a sheen from the top and a hairline that is lit above and shaded below. It
// casts no shadow. The caller tracks hover; a view that animates the change paints the fill part way.
struct LiquidTrackBackground {
    double radius = 8;
    bool hovered = false;

    void paint(QPainter&, const QRectF& bounds) const;
    // With the fill part way from at rest (0) to hovered (1); only the fill changes.
    void paint(QPainter&, const QRectF& bounds, double hoverAmount) const;

    bool operator==(const LiquidTrackBackground&) const = default;
};

}
