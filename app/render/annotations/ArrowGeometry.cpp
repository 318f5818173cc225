#include "app/render/annotations/ArrowGeometry.h"

#include "app/render/annotations/FiniteGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double sharpCornerRadius = 0.01;

QPointF towards(QPointF from, QPointF to, double length)
{
    double span = distance(from, to);
    return from + (to - from) * (length / span);
}

}

ArrowGeometry::Metrics ArrowGeometry::metrics(double strokeWidth, double length)
{
    Metrics result;
    result.shaftWidth = 1.15 * strokeWidth;
    result.neckWidth = 1.7 * result.shaftWidth;
    result.headLength = std::min(std::max(0.62 * length, length - 0.8 * result.shaftWidth), std::max(8 * strokeWidth, 22.0));
    result.headWidth = std::min(std::max(1.6 * result.neckWidth, 1.5 * result.headLength), std::max(2.35 * result.neckWidth, 8 * strokeWidth));
    result.tailRadius = 0.5 * result.shaftWidth;
    result.neckRadius = 0.42 * result.shaftWidth;
    result.barbRadius = 0.82 * result.shaftWidth;
    result.tipRadius = std::min(0.16 * result.headLength, 0.22 * result.headWidth);
    return result;
}

QPainterPath ArrowGeometry::path(QPointF from, QPointF to, const Metrics& metrics, double length)
{
    if (!std::isfinite(length) || !isFinite(from) || !isFinite(to) || !(length > std::max(1.2 * metrics.shaftWidth, 2.0)))
        return {};
    QPointF delta = to - from;
    double span = std::hypot(delta.x(), delta.y());
    QPointF unit = span > 0 && std::isfinite(span) ? delta / span : QPointF();
    QPointF normal(-unit.y(), unit.x());
    QPointF headBase = to - metrics.headLength * unit;
    const std::array<QPointF, 7> points {
        from + (metrics.shaftWidth / 2) * normal,
        headBase + (metrics.neckWidth / 2) * normal,
        headBase + (metrics.headWidth / 2) * normal,
        to,
        headBase - (metrics.headWidth / 2) * normal,
        headBase - (metrics.neckWidth / 2) * normal,
        from - (metrics.shaftWidth / 2) * normal,
    };
    if (!std::all_of(points.begin(), points.end(), isFinite))
        return {};
    const std::array<double, 7> radii {
        metrics.tailRadius, metrics.neckRadius, metrics.barbRadius, metrics.tipRadius, metrics.barbRadius, metrics.neckRadius, metrics.tailRadius,
    };
    return roundedPolygonPath(points, radii);
}

ArrowGeometry::RoundedVertex ArrowGeometry::roundedVertex(std::size_t index, std::span<const QPointF> points, double radius)
{
    std::size_t count = points.size();
    QPointF vertex = points[index];
    QPointF previous = points[(index + count - 1) % count];
    QPointF next = points[(index + 1) % count];
    double toPrevious = distance(vertex, previous);
    double toNext = distance(vertex, next);
    if (toPrevious > 0 && toNext > 0 && radius >= 0) {
        double effective = std::min(0.45 * std::min(toPrevious, toNext), radius);
        if (effective > sharpCornerRadius)
            return { towards(vertex, previous, effective), towards(vertex, next, effective), true };
    }
    return { vertex, vertex, false };
}

QPainterPath ArrowGeometry::roundedPolygonPath(std::span<const QPointF> points, std::span<const double> cornerRadii)
{
    QPainterPath outline;
    if (points.size() <= 2 || cornerRadii.size() != points.size() || !std::all_of(points.begin(), points.end(), isFinite))
        return outline;
    auto addCorner = [&](std::size_t index) {
        RoundedVertex corner = roundedVertex(index, points, cornerRadii[index]);
        outline.lineTo(corner.entry);
        if (corner.usesCurve)
            outline.quadTo(points[index], corner.exit);
    };
    outline.moveTo(roundedVertex(0, points, cornerRadii[0]).exit);
    for (std::size_t index = 1; index < points.size(); ++index)
        addCorner(index);
    addCorner(0);
    outline.closeSubpath();
    return outline;
}

}
