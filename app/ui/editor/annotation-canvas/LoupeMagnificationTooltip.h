#pragma once

#include "platform/geometry/Point.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace kestrovane {

// The small label over a loupe's magnification handle: "Zoom 2.5×" in the caption font on a floating
// bar background. It is drawn inside the canvas, takes no pointer and is no accessibility element.
struct LoupeMagnificationTooltip {
    double magnification = 0;

    // The localised "Zoom", a blank, the magnification with one fraction digit and "×".
    QString label() const;
    // The tooltip's rectangle when centred on a point.
    QRectF frame(Point centre) const;
    void paint(QPainter&, Point centre) const;
};

}
