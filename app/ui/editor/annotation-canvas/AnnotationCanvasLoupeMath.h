#pragma once

#include "app/ui/editor/annotation-canvas/AnnotationCanvasGeometry.h"
#include "platform/geometry/Point.h"

namespace kestrovane {

// The corner of a loupe opposite a fixed one (normalised) that keeps the loupe square: the square's
// side is the larger of the pointer's distances from the fixed corner on the canvas, on the pointer's
// side of it. The result, normalised, is not limited to 0…1; an axis of the content without length
// gives 0.5.
Point squareLoupePoint(Point fixed, Point movingCanvasPoint, const AnnotationCanvasGeometry&);

}
