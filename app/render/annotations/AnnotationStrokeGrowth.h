#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <vector>

namespace kestrovane {

// Outlines for strokes that grow as they enter: a dash whose length runs from 0 to the whole outline
// starts at the outline's first point, so each outline starts on the top edge and runs clockwise on
// screen (y down), and its length is known.
namespace AnnotationStrokeGrowth {

// A rectangle or radius that is not finite makes no outline and no length: such a shape draws nothing.

// Starts just right of the top-left corner.
QPainterPath roundedRectanglePath(const QRectF&, double radius);
// Four quarter arcs from the top centre.
QPainterPath ellipsePath(const QRectF&);
// A close approximation of the outline length, exact for a circle; 0 for an empty rectangle.
double ellipsePerimeter(const QRectF&);
// 0 for fewer than two points, and when a point is not finite or the sum overflows.
double polylineLength(const std::vector<QPointF>&);

}

}
