#pragma once

#include "app/model/annotations/Annotation.h"
#include "platform/geometry/Point.h"

#include <functional>
#include <vector>

namespace kestrovane {

// Annotations follow their image when it is cut, turned or mirrored.
namespace AnnotationImageMapping {

// The annotation with every point carried by `carry` and every size (font size, badge size, stroke width)
// passed through `scaleSize`. Highlights, mosaics and loupes keep their stroke width: they draw none.
// Everything else is copied.
Annotation mapped(const Annotation&, const std::function<Point(const Point&)>& carry, const std::function<double(double)>& scaleSize);

// The points the annotation is placed by: its position, its two corners, or its stroke's points.
std::vector<Point> placementPoints(const Annotation&);

}

}
