#pragma once

#include "app/ui/editor/annotation-canvas/AnnotationCanvasInputs.h"

namespace kestrovane::test {

// A canvas exactly the size of its content, the content at the canvas's origin: a canvas point is the
// content point, and a normalised point is (x / width, y / height).
inline AnnotationCanvasInputs contentAtOrigin(double width, double height)
{
    AnnotationCanvasInputs inputs;
    inputs.contentSize = { width, height };
    inputs.canvasSize = { width, height };
    inputs.contentOrigin = Point { 0, 0 };
    return inputs;
}

}
