#include "app/render/annotations/AnnotationStrokeGrowth.h"

#include "app/render/annotations/FiniteGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrovane {

namespace {

// The control-point distance of a cubic quarter circle of radius 1.
constexpr double quarterArcFactor = 0.5522847498;

double length(QPointF vector)
{
    return std::hypot(vector.x(), vector.y());
}

// From the current point, a line towards `corner` and a circular arc of `radius` turning onto the
// line from `corner` to `next`, tangent to both. Qt has no arc-to-point call, so the arc is one cubic.
// Where the three points are in line or the radius is not positive the corner stays sharp. The
// lengths divide below: one that is not a finite positive number (a NaN passes a `<= 0` test) keeps
// the corner sharp too.
void addTangentArc(QPainterPath& path, QPointF corner, QPointF next, double radius)
{
    QPointF incoming = corner - path.currentPosition();
    QPointF outgoing = next - corner;
    double incomingLength = length(incoming);
    double outgoingLength = length(outgoing);
    if (!(radius > 0) || !(incomingLength > 0) || !(outgoingLength > 0) || !std::isfinite(incomingLength) || !std::isfinite(outgoingLength)) {
        path.lineTo(corner);
        return;
    }
    QPointF in = incoming / incomingLength;
    QPointF out = outgoing / outgoingLength;
    double turn = std::acos(std::clamp(in.x() * out.x() + in.y() * out.y(), -1.0, 1.0));
    if (!(turn > 1e-9) || turn >= std::numbers::pi - 1e-9) {
        path.lineTo(corner);
        return;
    }
    double tangentDistance = radius * std::tan(turn / 2);
    QPointF arcStart = corner - in * tangentDistance;
    QPointF arcEnd = corner + out * tangentDistance;
    double handle = radius * 4.0 / 3.0 * std::tan(turn / 4);
    path.lineTo(arcStart);
    path.cubicTo(arcStart + in * handle, arcEnd - out * handle, arcEnd);
}

}

QPainterPath AnnotationStrokeGrowth::roundedRectanglePath(const QRectF& rect, double radius)
{
    QPainterPath path;
    if (!isFiniteRect(rect) || !std::isfinite(radius))
        return path;
    path.moveTo(rect.left() + radius, rect.top());
    addTangentArc(path, rect.topRight(), rect.bottomRight(), radius);
    addTangentArc(path, rect.bottomRight(), rect.bottomLeft(), radius);
    addTangentArc(path, rect.bottomLeft(), rect.topLeft(), radius);
    addTangentArc(path, rect.topLeft(), rect.topRight(), radius);
    path.closeSubpath();
    return path;
}

QPainterPath AnnotationStrokeGrowth::ellipsePath(const QRectF& rect)
{
    if (!isFiniteRect(rect))
        return {};
    double horizontal = rect.width() / 2 * quarterArcFactor;
    double vertical = rect.height() / 2 * quarterArcFactor;
    QPointF centre = rect.center();
    QPointF top(centre.x(), rect.top());
    QPointF right(rect.right(), centre.y());
    QPointF bottom(centre.x(), rect.bottom());
    QPointF left(rect.left(), centre.y());
    QPainterPath path;
    path.moveTo(top);
    path.cubicTo(top + QPointF(horizontal, 0), right - QPointF(0, vertical), right);
    path.cubicTo(right + QPointF(0, vertical), bottom + QPointF(horizontal, 0), bottom);
    path.cubicTo(bottom - QPointF(horizontal, 0), left + QPointF(0, vertical), left);
    path.cubicTo(left - QPointF(0, vertical), top - QPointF(horizontal, 0), top);
    path.closeSubpath();
    return path;
}

double AnnotationStrokeGrowth::ellipsePerimeter(const QRectF& rect)
{
    double a = rect.width() / 2;
    double b = rect.height() / 2;
    double sum = a + b;
    if (!(sum > 0) || !std::isfinite(sum))
        return 0;
    double h = 3 * (a - b) * (a - b) / (sum * sum);
    return std::numbers::pi * sum * (1 + h / (10 + std::sqrt(4 - h)));
}

double AnnotationStrokeGrowth::polylineLength(const std::vector<QPointF>& points)
{
    double total = 0;
    for (std::size_t index = 1; index < points.size(); ++index)
        total += length(points[index] - points[index - 1]);
    return std::isfinite(total) ? total : 0;
}

}
