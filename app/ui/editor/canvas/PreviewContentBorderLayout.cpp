#include "app/ui/editor/canvas/PreviewContentBorderLayout.h"

#include "app/model/look/WindowScreenshotGeometry.h"
#include "app/ui/editor/canvas/PreviewRoundedRect.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

PreviewContentBorderLayout PreviewContentBorderLayout::make(Size sourceSize, const std::optional<Rect>& normalizedSurface, double outwardExtent)
{
    const auto [w, h] = sanitizedPreviewSize(sourceSize);
    const double extent = std::isfinite(outwardExtent) && outwardExtent > 0 ? outwardExtent : 0;
    const Rect content { 0, 0, w, h };
    const Rect surface = WindowScreenshotGeometry::topLeftSurfaceRect(normalizedSurface, content);
    const Rect reach = surface.insetBy(-extent, -extent);
    const double mx = std::max({ 0.0, -reach.minX(), reach.maxX() - w });
    const double my = std::max({ 0.0, -reach.minY(), reach.maxY() - h });
    return { { w + 2 * mx, h + 2 * my }, content.offsetBy(mx, my), surface.offsetBy(mx, my) };
}

}
