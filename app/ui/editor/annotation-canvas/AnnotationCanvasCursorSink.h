#pragma once

#include "app/ui/editor/annotation-canvas/AnnotationCanvasState.h"

#include <Qt>

#include <functional>
#include <memory>

namespace kestrovane {

class CursorStack;

// Where the canvas puts the pointer shape it shows: one push per shape, one pop to take it back. The
// canvas never holds more than one; its production form is the kit's cursor stack (cursorStack).
struct AnnotationCanvasCursorSink {
    std::function<void(AnnotationCanvasCursorStyle)> push;
    std::function<void()> pop;

    // The system cursor of a style.
    static Qt::CursorShape shape(AnnotationCanvasCursorStyle);
    // A sink over the stack that holds one entry under its own token, and gives it back when the last
    // copy of the sink goes, so that a canvas that goes without its pointer leaving leaves no cursor.
    static AnnotationCanvasCursorSink cursorStack(CursorStack&);
};

}
