#pragma once

#include "app/editor/look/appearance/CanvasBackgroundFill.h"

#include <QPainterPath>

class QPainter;

namespace kestrovane {

// Fills a shape with the project's background fill: one colour, or the linear gradient laid over the
// shape's bounds (its unit points taken in those bounds, the stops spread evenly).
void paintCanvasBackgroundFill(QPainter&, const QPainterPath& shape, const CanvasBackgroundFill&);

}
