#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stop_token>

namespace kestrovane {

// The radius in 0…window whose quarter circle matches a corner best. `coverage(x, y)` gives the
// covered share (0…1) of the pixel x columns and y rows inwards from the corner pixel; the error of a
// radius sums |coverage − expected| over the window × window pixels, where a pixel inside the radius's
// square is expected covered only when its centre lies in the circle. Only a strictly smaller error
// replaces the best, so ties keep the smaller radius. None when asked to stop (checked after every
// radius).
template<typename Coverage>
std::optional<int> bestCornerRadius(int window, const Coverage& coverage, const std::stop_token& stop = {})
{
    int best = 0;
    double bestError = std::numeric_limits<double>::infinity();
    for (int r = 0; r <= window; ++r) {
        double error = 0;
        const double radiusSquared = static_cast<double>(r) * r;
        for (int y = 0; y < window; ++y) {
            for (int x = 0; x < window; ++x) {
                double expected = 1;
                if (x < r && y < r) {
                    const double dx = r - (x + 0.5);
                    const double dy = r - (y + 0.5);
                    expected = dx * dx + dy * dy <= radiusSquared ? 1 : 0;
                }
                error += std::abs(coverage(x, y) - expected);
            }
        }
        if (error < bestError) {
            bestError = error;
            best = r;
        }
        if (stop.stop_requested())
            return std::nullopt;
    }
    return best;
}

// The third smallest of four corner radii: one or two corners cut off by a screen edge or a rounded
// neighbour do not decide the answer.
inline int representativeCornerRadius(std::array<int, 4> radii)
{
    std::ranges::sort(radii);
    return radii[2];
}

}
