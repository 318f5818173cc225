#pragma once

#include "app/ui/editor/annotation-canvas/AnnotationCanvasState.h"
#include "platform/geometry/Point.h"

#include <QColor>

#include <string>

class QPainter;

namespace kestrovane {

// The text being typed on the canvas, drawn where its annotation will stand: the text (a composition
// included, drawn like the rest), on its lifted pill when it has a background, the selection's fill
// or the caret, and without a background a dashed underline at least 60 points long. Canvas points.
struct ActiveTextCanvas {
    std::u16string text;
    QColor color;
    double fontSize = 0;
    AnnotationTextRange selectionRange;
    bool cursorVisible = true;
    Point origin;
    bool showBackground = false;

    // Under this the typed text is not drawn, however small the content is.
    static constexpr double minimumFontSize = 8;

    void draw(QPainter&) const;
};

}
