#include "app/state/placement/HomeToolbarPlacement.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::HomeToolbarPlacement {

namespace {

// The value kept within [minimum, maximum], or the minimum when the range is empty.
double clampedOrMinimum(double value, double minimum, double maximum)
{
    return minimum <= maximum ? std::min(std::max(value, minimum), maximum) : minimum;
}

bool contains(const Rect& frame, double x, double y)
{
    return x >= frame.minX() && x < frame.maxX() && y >= frame.minY() && y < frame.maxY();
}

}

bool isFinite(const Rect& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

Rect usableRect(const Rect& rect, const Rect& fallback)
{
    const Rect standard = rect.standardized();
    return isFinite(standard) && !standard.isNull() && !standard.isEmpty() ? standard : fallback;
}

Rect toolbarFrame(const Rect& screenFrame, const Rect& visibleFrame, Size size, std::optional<double> originX, std::optional<double> originY)
{
    const Rect frame = usableRect(screenFrame, {});
    const Rect visible = usableRect(visibleFrame, frame);
    const double x = originX.value_or(visible.midX() - size.width / 2);
    const double y = originY.value_or(visible.minY() + distanceAboveBottom);
    return { clampedOrMinimum(x, visible.minX(), visible.maxX() - size.width), clampedOrMinimum(y, visible.minY(), visible.maxY() - size.height),
        size.width, size.height };
}

Rect toolbarFrame(const DisplayScreen& screen, double width, double height)
{
    return toolbarFrame(screen.frame, screen.visibleFrame, { std::max(width, 0.0), height }, std::nullopt, std::nullopt);
}

Origin relayoutOrigin(const Rect& screenFrame, const std::optional<Rect>& currentFrame, const Anchors& anchors)
{
    const Rect frame = usableRect(screenFrame, {});
    const std::optional<Rect> current = currentFrame ? std::optional(currentFrame->standardized()) : std::nullopt;
    const bool onThisScreen = current && isFinite(*current) && !current->isNull() && !current->isEmpty() && contains(frame, current->midX(), current->midY());
    if (!onThisScreen)
        return {};
    if (anchors.position)
        return { anchors.position->originX, anchors.position->originY };
    return { anchors.originX.value_or(current->minX()), std::nullopt };
}

}
