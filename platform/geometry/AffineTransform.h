#pragma once

#include "platform/geometry/Point.h"

namespace kestrovane {

// A 2-D affine transform, applied to a point (x, y) as (a·x + c·y + tx, b·x + d·y + ty).
struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static constexpr AffineTransform identity() { return {}; }

    // The linear part only: how a size or a direction turns, without the translation.
    Point applyToVector(double x, double y) const { return { a * x + c * y, b * x + d * y }; }

    bool operator==(const AffineTransform&) const = default;
};

}
