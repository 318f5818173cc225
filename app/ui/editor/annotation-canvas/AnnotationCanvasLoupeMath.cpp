#include "app/ui/editor/annotation-canvas/AnnotationCanvasLoupeMath.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

Point squareLoupePoint(Point fixed, Point moving, const AnnotationCanvasGeometry& geometry)
{
    const Point corner = geometry.viewPoint(fixed);
    const double dx = moving.x - corner.x;
    const double dy = moving.y - corner.y;
    const double side = std::max(std::abs(dx), std::abs(dy));
    const Rect& content = geometry.contentRect;
    return { content.width > 0 ? (corner.x + (dx < 0 ? -side : side) - content.x) / content.width : 0.5,
        content.height > 0 ? (corner.y + (dy < 0 ? -side : side) - content.y) / content.height : 0.5 };
}

}
