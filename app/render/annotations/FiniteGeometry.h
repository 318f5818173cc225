#pragma once

#include <QPointF>
#include <QRectF>
#include <cmath>

namespace kestrovane {

// Annotation geometry is checked with these before it is divided by or turned into whole pixels: Qt
// drops the points of a path that are not finite one by one, which draws a torn shape, and turning
// such a value into an integer is undefined. A shape that is not finite draws nothing instead.
// The straight-line distance between two points.
inline double distance(QPointF from, QPointF to)
{
    return std::hypot(to.x() - from.x(), to.y() - from.y());
}

inline bool isFinite(QPointF point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

inline bool isFiniteRect(const QRectF& rect)
{
    return isFinite(rect.topLeft()) && std::isfinite(rect.width()) && std::isfinite(rect.height());
}

}
