#pragma once

#include "app/model/annotations/Annotation.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasGeometry.h"

#include <QColor>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <vector>

class QPainter;

namespace kestrovane {

// The canvas's drawing of annotations and of the selected one's chrome, in canvas points, from the
// canvas geometry alone: lengths stored as shares of the content height are that share of the content
// rectangle's height. Texts and badges are laid out and measured as hit testing measures them, over
// shadows made once per size; arrows, shapes, lines and freehand strokes are drawn as the still
// renderer draws them (with the stroke width bounded as hit testing bounds it); mosaics get their dashed
// outline and faint fill, loupes go to the loupe drawing, highlights draw nothing themselves. A shape
// with a point that is not finite draws nothing. An unchanged annotation's body (all but a text's glyphs)
// is repainted from a picture kept for it (`AnnotationCanvasSprites`).
namespace AnnotationCanvasDrawing {

using LoupeDrawing = std::function<void(QPainter&, Point start, Point end, double magnification, const AnnotationCanvasGeometry&)>;

// A pen with every stroke property set: caps, joins, miter limit 10 and a dash given in canvas points.
QPen pen(const QColor&, double width, Qt::PenCapStyle = Qt::FlatCap, Qt::PenJoinStyle = Qt::MiterJoin, std::vector<double> dash = {});

// The canvas rectangle two normalised points span; a mosaic's rectangle is the same.
QRectF annotationViewBounds(Point start, Point end, const AnnotationCanvasGeometry&);
QRectF mosaicCanvasRect(Point start, Point end, const AnnotationCanvasGeometry&);

void drawAnnotation(QPainter&, const Annotation&, const AnnotationCanvasGeometry&, const LoupeDrawing& = {});
void drawSelectionBox(QPainter&, const Annotation&, const AnnotationCanvasGeometry&);
// The dashed segment of a selected line with a handle of this diameter at each end.
void drawLineSelection(QPainter&, QPointF from, QPointF to, double handleDiameter);
// The lifted fill of a text's pill and a number's badge: the shape over its soft shadow (black at 0.35,
// blur 4, 2 points down), then the shape itself.
void fillLifted(QPainter&, const QRectF& shape, double cornerRadius, const QColor& fill);
// A 12-point disc centred on the point, filled and then ringed with a 1-point line.
void drawHandle(QPainter&, QPointF centre, const QColor& fill, const QColor& stroke);

}

}
