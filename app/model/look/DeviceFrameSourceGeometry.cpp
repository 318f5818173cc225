#include "app/model/look/DeviceFrameSourceGeometry.h"

#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/look/WindowScreenshotGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

double clampedOffset(double offset)
{
    return std::isnan(offset) ? -1 : std::clamp(offset, -1.0, 1.0);
}

}

std::optional<Rect> DeviceFrameSourceGeometry::sanitized(const std::optional<Rect>& rect)
{
    auto inside = WindowScreenshotGeometry::sanitizedUnitRect(rect);
    if (!inside || WindowScreenshotGeometry::coversUnitSquare(*inside))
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
    if (effective.hasArea() && screen.size().hasArea()) {
        double scale = std::max(screen.width / effective.width, screen.height / effective.height);
        Size size { effective.width * scale, effective.height * scale };
        double overflowX = std::max((size.width - screen.width) / 2, 0.0);
        double overflowY = std::max((size.height - screen.height) / 2, 0.0);
        placed = { screen.midX() - size.width / 2 - overflowX * clampedOffset(offsetX),
            screen.midY() - size.height / 2 - overflowY * clampedOffset(offsetY), size.width, size.height };
    }
    const auto& visible = normalizedVisibleRect;
    if (!visible || !visible->size().hasArea())
        return { placed, placed, false };
    Size whole { placed.width / visible->width, placed.height / visible->height };
    Rect picture { placed.x - visible->x * whole.width, placed.y - visible->y * whole.height, whole.width, whole.height };
    return { picture, placed, true };
}

}
