#include "app/ui/editor/annotation-canvas/AnnotationCanvasMosaic.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::AnnotationCanvasMosaic {

namespace {

// At most the upper bound first, then at least 0.
double clampedFromAbove(double value, double upper) { return std::max(std::min(value, upper), 0.0); }

}

Rect mosaicViewRect(const Rect& region, const AnnotationCanvasGeometry& geometry) { return geometry.viewRect(region); }

std::optional<MosaicInteraction> findMosaicResizeHandle(const Rect& region, Point at, const AnnotationCanvasGeometry& geometry)
{
    const Rect v = mosaicViewRect(region, geometry);
    const std::pair<Point, MosaicInteraction> corners[] = { { { v.minX(), v.minY() }, MosaicInteraction::resizingTL },
        { { v.maxX(), v.minY() }, MosaicInteraction::resizingTR }, { { v.minX(), v.maxY() }, MosaicInteraction::resizingBL },
        { { v.maxX(), v.maxY() }, MosaicInteraction::resizingBR } };
    for (const auto& [corner, interaction] : corners)
        if (std::hypot(at.x - corner.x, at.y - corner.y) < cornerReach)
            return interaction;
    return std::nullopt;
}

std::optional<std::size_t> hitTestMosaic(const std::vector<Rect>& regions, Point at, const AnnotationCanvasGeometry& geometry)
{
    const Point p = geometry.normalisedPoint(at);
    for (std::size_t index = regions.size(); index-- > 0;) {
        const Rect& r = regions[index];
        if (p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY())
            return index;
    }
    return std::nullopt;
}

std::optional<Rect> mosaicDragRect(MosaicInteraction mode, Point location, const Rect& o, Point offset, const AnnotationCanvasGeometry& geometry)
{
    const Point p = geometry.normalisedPoint(location);
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return std::nullopt;
    const double minX = o.minX(), minY = o.minY(), maxX = o.maxX(), maxY = o.maxY();
    const auto spanning = [](double x0, double y0, double x1, double y1) { return Rect { x0, y0, x1 - x0, y1 - y0 }; };
    switch (mode) {
    case MosaicInteraction::moving:
        return Rect { clampedFromAbove(p.x - offset.x, 1 - o.width), clampedFromAbove(p.y - offset.y, 1 - o.height), o.width, o.height };
    case MosaicInteraction::resizingTL:
        return spanning(std::max(0.0, std::min(maxX - minimumSide, p.x)), std::max(0.0, std::min(maxY - minimumSide, p.y)), maxX, maxY);
    case MosaicInteraction::resizingTR:
        return spanning(minX, std::max(0.0, std::min(maxY - minimumSide, p.y)), std::min(1.0, std::max(minX + minimumSide, p.x)), maxY);
    case MosaicInteraction::resizingBL:
        return spanning(std::max(0.0, std::min(maxX - minimumSide, p.x)), minY, maxX, std::min(1.0, std::max(minY + minimumSide, p.y)));
    case MosaicInteraction::resizingBR:
        return spanning(minX, minY, std::min(1.0, std::max(minX + minimumSide, p.x)), std::min(1.0, std::max(minY + minimumSide, p.y)));
    case MosaicInteraction::none:
    case MosaicInteraction::creating:
        return std::nullopt;
    }
    return std::nullopt;
}

double changeThreshold(Size contentSize)
{
    const double larger = std::max(contentSize.width, contentSize.height);
    if (!std::isfinite(larger) || larger <= 1)
        return 1;
    return std::max(1 / larger, 0.001);
}

bool mosaicRectChangedEnough(const Rect& r, const std::optional<Rect>& last, Size contentSize)
{
    if (!last)
        return true;
    const double threshold = changeThreshold(contentSize);
    return std::abs(r.minX() - last->minX()) >= threshold || std::abs(r.minY() - last->minY()) >= threshold
        || std::abs(r.width - last->width) >= threshold || std::abs(r.height - last->height) >= threshold;
}

}
