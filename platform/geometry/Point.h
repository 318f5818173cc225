#pragma once

#include <cmath>

namespace kestrovane {

// A position; for pointer and focus positions it is normalised to the recorded area, origin top-left.
struct Point {
    double x = 0;
    double y = 0;

    bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }

    bool operator==(const Point&) const = default;
};

}
