#pragma once

#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace kestrovane {

// The masks that split a window capture at its surface. A mask shows what lies under its opaque pixels;
// `paint` draws it in white (antialiased, non-zero fill) and `coverage` is the area it shows, for cutting
// a drawing without an offscreen picture. Each radius is held to half the shorter side of `rect` and to
// at least 0, with continuous corners; an empty or non-finite rectangle is no shape.

// The rounded rectangle `rect`.
struct PreviewWindowRoundedRectMask {
    Rect rect;
    double radius = 0;

    QPainterPath coverage() const;
    void paint(QPainter&) const;
};

// Everything of `area` but the rounded rectangle `rect`.
struct PreviewWindowOutsideMask {
    Rect rect;
    double radius = 0;

    QPainterPath coverage(const QRectF& area) const;
    void paint(QPainter&, const QRectF& area) const;
};

// The outside mask over an area of `canvasSize` from the origin, so that it lines up with a drawing of
// that size.
struct PreviewWindowInverseRoundedRectMask {
    Rect rect;
    double radius = 0;
    Size canvasSize;

    QPainterPath coverage() const;
    void paint(QPainter&) const;
};

}
