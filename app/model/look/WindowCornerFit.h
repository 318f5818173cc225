#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <stop_token>

namespace kestrovane {

// The radius in 0…window whose quarter circle matches a corner best. `coverage(x, y)` gives the alpha
// (0…255) of the pixel x columns and y rows inwards from the corner pixel; the error of a radius sums
// |alpha ÷ 255 − expected| over the window × window pixels, where a pixel inside the radius's square is
// expected covered only when its centre lies in the circle. Only a strictly smaller error replaces the
// best, so ties keep the smaller radius. None when asked to stop (checked after every radius).
//
// The errors are kept ×255 in integers, so ties are exact. Every radius shares the error of a fully
// covered corner; a radius only adds, per pixel of its square outside the circle, the difference
// between expecting it empty and expecting it covered (2 × alpha − 255), so each radius reads only
// its own cut-off pixels.
template<typename Coverage>
std::optional<int> bestCornerRadius(int window, const Coverage& coverage, const std::stop_token& stop = {})
{
    std::int64_t covered = 0;
    for (int y = 0; y < window; ++y)
        for (int x = 0; x < window; ++x)
            covered += 255 - static_cast<int>(coverage(x, y));
    int best = 0;
    std::int64_t bestError = std::numeric_limits<std::int64_t>::max();
    for (int r = 0; r <= window; ++r) {
        std::int64_t error = covered;
        // The centre (x + 0.5, y + 0.5) lies outside the circle around (r, r) when
        // (2r − 2x − 1)² + (2r − 2y − 1)² > 4r²; in a row, the outside pixels are the first ones.
        const std::int64_t limit = 4LL * r * r;
        for (int y = 0; y < r; ++y) {
            const std::int64_t dy = 2LL * r - 2 * y - 1;
            for (int x = 0; x < r; ++x) {
                const std::int64_t dx = 2LL * r - 2 * x - 1;
                if (dx * dx + dy * dy <= limit)
                    break;
                error += 2 * static_cast<int>(coverage(x, y)) - 255;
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
