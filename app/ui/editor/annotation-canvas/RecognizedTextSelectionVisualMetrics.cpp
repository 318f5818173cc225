#include "app/ui/editor/annotation-canvas/RecognizedTextSelectionVisualMetrics.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::RecognizedTextSelectionVisualMetrics {

namespace {

// Lines between these shares of the median are of ordinary height.
constexpr double lowerShare = 0.72;
constexpr double upperShare = 1.35;
// How much taller than the text a highlight is: this share, at most this many points more.
constexpr double heightGrowth = 1.12;
constexpr double maximumExtraHeight = 4;
constexpr double sideAir = 2;

bool isUsable(const Rect& rect) { return !rect.isNull() && rect.width > 0 && rect.height > 0; }

}

double medianHeight(const std::vector<Rect>& rects)
{
    if (rects.empty())
        return minimumHeight;
    std::vector<double> heights;
    heights.reserve(rects.size());
    for (const Rect& rect : rects)
        heights.push_back(rect.height);
    std::sort(heights.begin(), heights.end());
    const std::size_t middle = heights.size() / 2;
    return heights.size() % 2 == 1 ? heights[middle] : (heights[middle - 1] + heights[middle]) / 2;
}

std::vector<Rect> polishedRects(const std::vector<Rect>& rects, const Rect& within, double displayScale)
{
    std::vector<Rect> kept;
    kept.reserve(rects.size());
    for (const Rect& rect : rects) {
        const Rect standardized = rect.standardized();
        if (isUsable(standardized))
            kept.push_back(standardized);
    }
    if (kept.empty())
        return {};
    const double median = medianHeight(kept);
    const double lower = lowerShare * median;
    const double upper = upperShare * median;
    const double typical = std::min(median + maximumExtraHeight, heightGrowth * median);
    // Not above 0 (or not a number) counts as 1 as well.
    const double scale = displayScale > 1 ? displayScale : 1;

    std::vector<Rect> polished;
    polished.reserve(kept.size());
    for (const Rect& rect : kept) {
        const double height = rect.height;
        const double target = height < lower || height > upper ? heightGrowth * height : typical;
        const double highlightHeight = std::max(minimumHeight, std::min(height + maximumExtraHeight, target));
        const Rect candidate { rect.minX() - sideAir, rect.midY() - highlightHeight / 2, rect.width + 2 * sideAir, highlightHeight };
        const Rect clipped = candidate.intersection(within).standardized();
        if (clipped.isNull() || clipped.width == 0 || clipped.height == 0)
            continue;
        const double left = std::floor(clipped.minX() * scale) / scale;
        const double top = std::floor(clipped.minY() * scale) / scale;
        const double right = std::ceil(clipped.maxX() * scale) / scale;
        const double bottom = std::ceil(clipped.maxY() * scale) / scale;
        polished.push_back({ left, top, right - left, bottom - top });
    }
    return polished;
}

}
