#include "app/editor/windows/EditorWindowSizing.h"

#include <algorithm>

namespace kestrovane::EditorWindowSizing {

namespace {

double clamped(double value, double side, double minimum, double maximumEdge)
{
    const double maximum = maximumEdge - side;
    return maximum >= minimum ? std::min(std::max(value, minimum), maximum) : minimum;
}

}

Point clampedOrigin(Point origin, Size windowSize, const Rect& visibleFrame)
{
    return { clamped(origin.x, windowSize.width, visibleFrame.minX(), visibleFrame.maxX()),
        clamped(origin.y, windowSize.height, visibleFrame.minY(), visibleFrame.maxY()) };
}

}
