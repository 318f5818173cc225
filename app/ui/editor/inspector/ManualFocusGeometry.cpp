#include "app/ui/editor/inspector/ManualFocusGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::ManualFocusGeometry {

namespace {

bool isPositive(double value) { return std::isfinite(value) && value > 0; }

Point centreOrMiddle(std::optional<Point> center) { return center.value_or(Point { 0.5, 0.5 }); }

double clampedAxis(double candidate, double extent, double zoom)
{
    double low = (extent / zoom) / 2;
    double high = extent - low;
    if (extent > 1) {
        low /= extent;
        high /= extent;
    }
    return std::min(std::max(low, high), std::max(candidate, low));
}

double unit(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.5; }

}

double aspectRatio(std::optional<QSizeF> thumbnail, std::optional<double> sourceAspectRatio)
{
    if (thumbnail && isPositive(thumbnail->height()) && isPositive(thumbnail->width()))
        return thumbnail->width() / thumbnail->height();
    if (sourceAspectRatio && isPositive(*sourceAspectRatio))
        return *sourceAspectRatio;
    return defaultAspectRatio;
}

QSizeF box(double availableWidth, double aspectRatio)
{
    const double ratio = isPositive(aspectRatio) ? aspectRatio : defaultAspectRatio;
    const double width = std::min(isPositive(availableWidth) ? availableWidth : 0.0, maximumBoxHeight * ratio);
    return { width, width / ratio };
}

double effectiveZoom(double zoomLevel) { return std::isfinite(zoomLevel) ? std::max(zoomLevel, smallestZoom) : smallestZoom; }

QRectF focusRect(QSizeF box, double zoomLevel, std::optional<Point> center)
{
    const double zoom = effectiveZoom(zoomLevel);
    const QSizeF size(box.width() / zoom, box.height() / zoom);
    const Point wanted = centreOrMiddle(center);
    const double x = std::clamp(unit(wanted.x) * box.width(), size.width() / 2, box.width() - size.width() / 2);
    const double y = std::clamp(unit(wanted.y) * box.height(), size.height() / 2, box.height() - size.height() / 2);
    return { x - size.width() / 2, y - size.height() / 2, size.width(), size.height() };
}

Point dragStartCenter(QSizeF box, double zoomLevel, std::optional<Point> center)
{
    const QPointF drawn = focusRect(box, zoomLevel, center).center();
    return { box.width() > 1 ? drawn.x() / box.width() : drawn.x(), box.height() > 1 ? drawn.y() / box.height() : drawn.y() };
}

Point clampedManualCenter(Point candidate, QSizeF box, double zoomLevel)
{
    const double zoom = effectiveZoom(zoomLevel);
    return { clampedAxis(candidate.x, box.width(), zoom), clampedAxis(candidate.y, box.height(), zoom) };
}

Point dragged(Point start, QPointF translation, QSizeF box, double zoomLevel)
{
    const Point candidate { start.x + translation.x() / std::max(1.0, box.width()), start.y + translation.y() / std::max(1.0, box.height()) };
    return clampedManualCenter(candidate, box, zoomLevel);
}

Point nudged(std::optional<Point> center, Nudge direction)
{
    Point moved = centreOrMiddle(center);
    switch (direction) {
    case Nudge::left:
        moved.x -= nudgeStep;
        break;
    case Nudge::right:
        moved.x += nudgeStep;
        break;
    case Nudge::up:
        moved.y -= nudgeStep;
        break;
    case Nudge::down:
        moved.y += nudgeStep;
        break;
    }
    return { std::clamp(moved.x, 0.0, 1.0), std::clamp(moved.y, 0.0, 1.0) };
}

std::string accessibilityValue(std::optional<Point> center)
{
    const Point shown = centreOrMiddle(center);
    // A stored value that is no number reads as the middle; any other is read as stored.
    const auto percent = [](double value) {
        return std::to_string(static_cast<long long>(std::round(std::isfinite(value) ? std::clamp(value, -1e6, 1e6) * 100 : 50.0)));
    };
    return percent(shown.x) + "%, " + percent(shown.y) + "%";
}

}
