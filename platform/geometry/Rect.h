#pragma once

#include <algorithm>

namespace kestrovane {

// An axis-aligned rectangle, origin and size in the owner's unit. A negative width or height is kept
// as given; the edge accessors read it the standardised way, as if the origin were the smaller corner.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static constexpr Rect unit() { return { 0, 0, 1, 1 }; }

    constexpr double minX() const { return std::min(x, x + width); }
    constexpr double maxX() const { return std::max(x, x + width); }
    constexpr double minY() const { return std::min(y, y + height); }
    constexpr double maxY() const { return std::max(y, y + height); }

    bool operator==(const Rect&) const = default;
};

}
