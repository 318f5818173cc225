#pragma once

#include "app/editor/tools/DrawTool.h"
#include "app/model/annotations/Annotation.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasGeometry.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasState.h"

#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace kestrovane {

class AnnotationTextLayout;

// The geometric questions the canvas asks about annotations: which one lies under a point, which of its
// handles, where it goes when moved, and what a box becomes when a corner is dragged. All are functions
// of the annotation, the point, the canvas geometry and the content size; none changes anything.
//
// Content coordinates are normalised coordinates times the content size; a canvas point c is
// (c − content origin) ÷ max(render scale, 0.0001) there, and every tolerance and handle radius below is
// in content points. Sizes read from a project are not trusted: a font size, badge size or line width
// that is not finite counts as its minimum and none grows past a cap (16 content heights, at most 4096),
// and an annotation with a point that is not finite is never hit and has no handle.
namespace AnnotationCanvasHitTesting {

// The text's font size, the badge's and the stroke width, each of a length stored as a share of the
// content height, in the space where that height is `height`: at least 8, 9 and 1, at most the cap.
double textFontSize(double fontSize, double height);
double numberFontSize(double size, double height);
double strokeWidth(double lineWidth, double height);

// The layouts the canvas measures texts and badges with (white; the colour does not change a measure).
std::shared_ptr<const AnnotationTextLayout> textLayout(const Annotation::Text&, double fontSize);
std::shared_ptr<const AnnotationTextLayout> numberLayout(const Annotation::Number&, double fontSize);
// The box of a text at its position: its background pill when it has one, else its line box moved
// down to its glyphs. The pill's corner radius, and that of the box without a pill.
QRectF textBox(const AnnotationTextLayout&, QPointF position, bool textBackground);
double textBoxCornerRadius(const AnnotationTextLayout&, double fontSize, bool textBackground, const QRectF& box);
// The square of the number's badge centred on its position: at least 20 across.
QRectF numberBadge(const AnnotationTextLayout&, QPointF centre, double fontSize);

double distToSegment(QPointF p, QPointF a, QPointF b);
// Inside the ellipse inscribed in the rectangle, its boundary included; never for an empty rectangle.
bool ellipseContains(QPointF, const QRectF&);

// Where the loupe's magnification handle sits on its track: 0 at the top edge (magnification up to 2),
// 1 at the centre (4 and above), and the handle's point on a loupe's bounds.
double loupeHandleFraction(double magnification);
QPointF loupeHandlePoint(const QRectF& bounds, double magnification);

// Whether a point in content coordinates hits the annotation.
bool hitTest(const Annotation&, QPointF contentPoint, Size contentSize);
// The topmost annotation hit at a canvas point, the last of the list first; only mosaics under the
// mosaic tool. The selection has no say.
std::optional<Annotation> firstHit(const std::vector<Annotation>&, std::optional<DrawTool>, const AnnotationCanvasGeometry&, Size contentSize, Point canvasPoint);
// The handle of the annotation under a canvas point, if any.
std::optional<AnnotationResizeHandle> findResizeHandle(const Annotation&, const AnnotationCanvasGeometry&, Size contentSize, Point canvasPoint);

// A box's corners after its corner under the handle went to a point, the opposite corner kept; and that
// opposite corner. Both take the box's extremes, whichever way its points run.
void moveCorner(Point& start, Point& end, AnnotationResizeHandle corner, Point to);
Point oppositeCorner(Point start, Point end, AnnotationResizeHandle corner);

// The annotation moved by offsets in normalised units, every other field kept; nothing is clamped.
Annotation applyDelta(const Annotation&, double dx, double dy);
// A rectangle, rounded rectangle, ellipse or mosaic with a corner dragged to a normalised point (a
// mosaic's held to 0…1), the opposite corner fixed; none for other kinds and handles.
std::optional<Annotation> resizedShapeAnnotation(const Annotation&, AnnotationResizeHandle, Point current);

}

}
