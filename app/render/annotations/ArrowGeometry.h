#pragma once

#include <QPainterPath>
#include <QPointF>
#include <span>

namespace kestrovane {

// The filled outline of an arrow: a shaft that tapers from the tail towards the head, and a head with
// rounded corners. Units are the caller's (pixels for rendering, view points on the canvas), y down.
namespace ArrowGeometry {

struct Metrics {
    double shaftWidth = 0;
    double neckWidth = 0;
    double headWidth = 0;
    double headLength = 0;
    double tailRadius = 0;
    double neckRadius = 0;
    double barbRadius = 0;
    double tipRadius = 0;

    bool operator==(const Metrics&) const = default;
};

// A corner of a closed polygon, cut back along both edges when it is rounded.
struct RoundedVertex {
    QPointF entry;
    QPointF exit;
    bool usesCurve = false;

    bool operator==(const RoundedVertex&) const = default;
};

// The proportions of an arrow drawn with the stroke width over the given length.
Metrics metrics(double strokeWidth, double length);

// Empty when the arrow is too short to show a head (at most max(1.2 × shaft width, 2) long) or when any
// of its points is not finite.
QPainterPath path(QPointF from, QPointF to, const Metrics&, double length);

// The radius is held to 0.45 of the shorter neighbouring edge; a corner that comes to 0.01 or less is
// left sharp.
RoundedVertex roundedVertex(std::size_t index, std::span<const QPointF> points, double radius);

// A closed outline through the points with each corner rounded by its own radius; empty unless there
// are more than two points, all finite, and a radius for each (one that is not a number keeps its
// corner sharp).
QPainterPath roundedPolygonPath(std::span<const QPointF> points, std::span<const double> cornerRadii);

}

}
