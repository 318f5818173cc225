#include "app/model/look/DeviceFrameSourceGeometry.h"

#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/look/WindowScreenshotGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

bool isFinite(const Rect& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

bool hasArea(Size size)
{
    return size.width > 0 && size.height > 0;
}

// The rectangle cut to the unit square, with the checks both cleaners share; none when not finite or
// when nothing with area remains.
std::optional<Rect> withinUnitSquare(const std::optional<Rect>& rect)
{
    if (!rect || !isFinite(*rect))
        return std::nullopt;
    Rect inside = rect->standardized().intersection({ 0, 0, 1, 1 });
    if (inside.isEmpty() || !hasArea(inside.size()))
        return std::nullopt;
    return inside;
}

bool coversUnitSquare(const Rect& rect)
{
    auto near = [](double value, double target) { return std::fabs(value - target) <= 1e-6; };
    return near(rect.minX(), 0) && near(rect.minY(), 0) && near(rect.maxX(), 1) && near(rect.maxY(), 1);
}

double clampedOffset(double offset)
{
    return std::isnan(offset) ? -1 : std::clamp(offset, -1.0, 1.0);
}

}

std::optional<Rect> WindowScreenshotGeometry::sanitizedSurfaceRect(const std::optional<Rect>& rect)
{
    auto inside = withinUnitSquare(rect);
    if (!inside || inside->width < 0.05 || inside->height < 0.05 || coversUnitSquare(*inside))
        return std::nullopt;
    return inside;
}

std::optional<Rect> DeviceFrameSourceGeometry::sanitized(const std::optional<Rect>& rect)
{
    auto inside = withinUnitSquare(rect);
    if (!inside || coversUnitSquare(*inside))
        return std::nullopt;
    return inside;
}

DeviceFrameSourceGeometry::Placement DeviceFrameSourceGeometry::fillPlacement(const Rect& screen, double offsetX, double offsetY) const
{
    Size effective = sourceSize;
    if (normalizedVisibleRect) {
        effective.width *= normalizedVisibleRect->width;
        effective.height *= normalizedVisibleRect->height;
    }
    Rect placed = screen;
    if (hasArea(effective) && hasArea(screen.size())) {
        double scale = std::max(screen.width / effective.width, screen.height / effective.height);
        Size size { effective.width * scale, effective.height * scale };
        double overflowX = std::max((size.width - screen.width) / 2, 0.0);
        double overflowY = std::max((size.height - screen.height) / 2, 0.0);
        placed = { screen.midX() - size.width / 2 - overflowX * clampedOffset(offsetX),
            screen.midY() - size.height / 2 - overflowY * clampedOffset(offsetY), size.width, size.height };
    }
    const auto& visible = normalizedVisibleRect;
    if (!visible || !hasArea(visible->size()))
        return { placed, placed, false };
    Size whole { placed.width / visible->width, placed.height / visible->height };
    Rect picture { placed.x - visible->x * whole.width, placed.y - visible->y * whole.height, whole.width, whole.height };
    return { picture, placed, true };
}

}
