#pragma once

#include "platform/geometry/Point.h"
#include "platform/geometry/Size.h"

#include <algorithm>

namespace kestrovane {

// An axis-aligned rectangle, origin and size in the owner's unit, with the rules drawing code on other
// desktops relies on. A negative width or height is kept as given; the edge accessors read it the
// standardised way, as if the origin were the smaller corner, and `standardized` turns it round. Two
// rectangles that do not meet intersect in the null rectangle, which is the identity of `united`.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static constexpr Rect unit() { return { 0, 0, 1, 1 }; }
    // The rectangle that stands for "no rectangle at all": infinite origin, zero size.
    static Rect null();
    // The rectangle that stands for "everywhere": the largest the type holds, centred on the origin.
    static Rect infinite();

    constexpr Point origin() const { return { x, y }; }
    constexpr Size size() const { return { width, height }; }

    constexpr double minX() const { return std::min(x, x + width); }
    constexpr double maxX() const { return std::max(x, x + width); }
    constexpr double minY() const { return std::min(y, y + height); }
    constexpr double maxY() const { return std::max(y, y + height); }
    constexpr double midX() const { return x + width / 2; }
    constexpr double midY() const { return y + height / 2; }

    bool isNull() const;
    bool isInfinite() const;
    // Every one of the four values is a finite number (the null and infinite rectangles are not).
    bool isFinite() const;
    // Null, or without area.
    bool isEmpty() const;

    Rect standardized() const;
    // The null rectangle when the two do not overlap (or either holds NaN); touching edges give a
    // zero-size rectangle.
    Rect intersection(const Rect&) const;
    // Whether the point lies inside, the left and top edges (the smaller x and y) included and the right
    // and bottom ones not, so that rectangles side by side never both hold a point.
    bool contains(const Point&) const;
    // Whether the intersection is not null: rectangles that only touch do intersect.
    bool intersects(const Rect&) const;
    Rect united(const Rect&) const;
    // The smallest rectangle with whole-number edges that contains this one.
    Rect integral() const;
    // Shrinks by dx on the left and right and dy at the top and bottom (grows when negative); a
    // result with a negative side is null.
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;

    bool operator==(const Rect&) const = default;
};

}
