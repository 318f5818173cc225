#include "app/ui/editor/annotation-canvas/AnnotationCanvasDrawing.h"

#include "app/render/annotations/AnnotationRenderer.h"
#include "app/render/annotations/AnnotationTextLayout.h"
#include "app/render/annotations/FiniteGeometry.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasHitTesting.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasSprites.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/render/annotations/RGBAColorDrawing.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kestrovane::AnnotationCanvasDrawing {

namespace {

constexpr double handleDiameter = 12;
// The dashed outline a selection gets around a box kind, beyond the stroke, and around a text or badge.
constexpr double boxOutset = 6;

QColor color(RGBAColor value) { return DS::Colors::toQColor(value); }
QColor white(double opacity) { return color(DS::Colors::white(opacity)); }
QColor black(double opacity) { return color(DS::Colors::black(opacity)); }

QPen outlinePen() { return pen(white(0.7), 1, Qt::RoundCap, Qt::RoundJoin, { 3, 2 }); }

QPointF viewPoint(Point normalised, const AnnotationCanvasGeometry& geometry)
{
    const Point point = geometry.viewPoint(normalised);
    return { point.x, point.y };
}

QRectF grown(const QRectF& rect, double by) { return rect.adjusted(-by, -by, by, by); }

void strokeOutline(QPainter& painter, const QPainterPath& outline, const QPen& with)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(with);
    painter.drawPath(outline);
    painter.restore();
}

void drawCornerHandles(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& stroke)
{
    for (const QPointF corner : { box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight() })
        drawHandle(painter, corner, fill, stroke);
}

// The lifted fill of a text's pill and a number's badge: the shape over its soft shadow (black at 0.35,
// blur 4, 2 points down), then the shape itself.
constexpr int shadowBlur = 4;
constexpr double shadowDrop = 2;
// Beyond the drawn geometry: antialiasing's pixel, with room to spare.
constexpr double spriteMargin = 2;

// The glyphs go straight onto the device over the shape: a picture of its own would be drawn with the
// antialiasing of a picture rather than the device's.
void fillLiftedPictured(QPainter& painter, const Annotation& annotation, const AnnotationCanvasGeometry& geometry, const QRectF& shape,
    double cornerRadius, const QColor& fill)
{
    const auto reach = [&] { return grown(shape, DSShadowCache::margin(shadowBlur) + shadowDrop + spriteMargin); };
    AnnotationCanvasSprites::shared().draw(painter, annotation, geometry, reach,
        [&](QPainter& on) { AnnotationCanvasDrawing::fillLifted(on, shape, cornerRadius, fill); });
}

void drawText(QPainter& painter, const Annotation& annotation, const Annotation::Text& text, const AnnotationCanvasGeometry& geometry)
{
    const QPointF position = viewPoint(text.position, geometry);
    if (text.content.empty() || !isFinite(position))
        return;
    const QColor fill = cgColor(annotation.color);
    const QColor ink = annotation.textBackground || !fill.isValid() ? QColor(Qt::white) : fill;
    const double fontSize = AnnotationCanvasHitTesting::textFontSize(text.fontSize, geometry.contentRect.height);
    const auto layout = AnnotationTextLayout::cached(text.content, fontSize, ink, true);
    if (annotation.textBackground) {
        const QRectF pill = AnnotationCanvasHitTesting::textBox(*layout, position, true);
        fillLiftedPictured(painter, annotation, geometry, pill, AnnotationCanvasHitTesting::textBoxCornerRadius(*layout, fontSize, true, pill), fill);
    }
    layout->draw(painter, position);
}

void drawNumber(QPainter& painter, const Annotation& annotation, const Annotation::Number& number, const AnnotationCanvasGeometry& geometry)
{
    const QPointF centre = viewPoint(number.position, geometry);
    if (!isFinite(centre))
        return;
    const double fontSize = AnnotationCanvasHitTesting::numberFontSize(number.size, geometry.contentRect.height);
    const auto layout = AnnotationCanvasHitTesting::numberLayout(number, fontSize);
    const QRectF badge = AnnotationCanvasHitTesting::numberBadge(*layout, centre, fontSize);
    fillLiftedPictured(painter, annotation, geometry, badge, badge.width() / 2, cgColor(annotation.color));
    const QPointF origin = layout->visualCenterOrigin(centre);
    layout->draw(painter, { origin.x(), origin.y() - 0.01 * fontSize });
}

// The annotation with its stroke width as the canvas draws it, as a share of this content height: the
// stored value is kept, only the copy drawn is bounded.
Annotation boundedForDrawing(const Annotation& annotation, double height)
{
    Annotation bounded = annotation;
    bounded.lineWidth = AnnotationCanvasHitTesting::strokeWidth(annotation.lineWidth, height) / height;
    return bounded;
}

}

// The shadow of a shape is made once per size and reused; a shape larger than any canvas casts none.
constexpr double largestShadowedSide = 2048;

void fillLifted(QPainter& painter, const QRectF& shape, double cornerRadius, const QColor& fill)
{
    if (shape.width() <= largestShadowedSide && shape.height() <= largestShadowedSide)
        DSShadowCache::shared().draw(painter, shape, static_cast<int>(std::lround(cornerRadius)), shadowBlur, DS::Colors::black(0.35), { 0, shadowDrop });
    painter.fillPath(DSShapes::roundedRectangle(shape, cornerRadius), fill);
}

QPen pen(const QColor& colour, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join, std::vector<double> dash)
{
    QPen made(colour, width, Qt::SolidLine, cap, join);
    made.setMiterLimit(10);
    if (!dash.empty() && width > 0) {
        QList<qreal> pattern;
        for (double length : dash)
            pattern.push_back(length / width);
        made.setDashPattern(pattern);
        made.setDashOffset(0);
    }
    return made;
}

QRectF annotationViewBounds(Point start, Point end, const AnnotationCanvasGeometry& geometry)
{
    return QRectF(viewPoint(start, geometry), viewPoint(end, geometry)).normalized();
}

QRectF mosaicCanvasRect(Point start, Point end, const AnnotationCanvasGeometry& geometry) { return annotationViewBounds(start, end, geometry); }

void drawAnnotation(QPainter& painter, const Annotation& annotation, const AnnotationCanvasGeometry& geometry, const LoupeDrawing& drawLoupe)
{
    const double height = geometry.contentRect.height;
    if (!(height > 0) || !std::isfinite(height))
        return;
    const Rect& content = geometry.contentRect;
    const auto smoothly = [&](const auto& draw) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        draw();
        painter.restore();
    };
    if (const auto* mosaic = std::get_if<Annotation::Mosaic>(&annotation.kind)) {
        const QRectF region = mosaicCanvasRect(mosaic->start, mosaic->end, geometry);
        if (!isFiniteRect(region))
            return;
        return smoothly([&] {
            constexpr double outlineWidth = 1.5;
            const auto reach = [&] { return grown(region, outlineWidth + spriteMargin); };
            AnnotationCanvasSprites::shared().draw(painter, annotation, geometry, reach, [&](QPainter& on) {
                QPainterPath outline;
                outline.addRect(region);
                strokeOutline(on, outline, pen(white(0.96 * 0.8), outlineWidth, Qt::FlatCap, Qt::MiterJoin, { 4, 3 }));
                on.fillRect(region, white(0.96 * 0.1));
            });
        });
    }
    if (const auto* text = std::get_if<Annotation::Text>(&annotation.kind))
        return smoothly([&] { drawText(painter, annotation, *text, geometry); });
    if (const auto* number = std::get_if<Annotation::Number>(&annotation.kind))
        return smoothly([&] { drawNumber(painter, annotation, *number, geometry); });
    if (const auto* loupe = std::get_if<Annotation::Loupe>(&annotation.kind)) {
        if (drawLoupe && loupe->start.isFinite() && loupe->end.isFinite())
            drawLoupe(painter, loupe->start, loupe->end, loupe->magnification, geometry);
        return;
    }
    const QRectF contentRect(content.x, content.y, content.width, height);
    if (std::holds_alternative<Annotation::Highlight>(annotation.kind))
        return;
    const auto drawBounded = [&](const Annotation& drawn) {
        const auto reach = [&] {
            return grown(AnnotationRenderer::drawnBounds(drawn, contentRect, VideoAnnotationMotionFrame::resting()), spriteMargin);
        };
        AnnotationCanvasSprites::shared().draw(painter, annotation, geometry, reach,
            [&](QPainter& on) { AnnotationRenderer::draw(on, drawn, contentRect, VideoAnnotationMotionFrame::resting()); });
    };
    // A width within its bounds is drawn as stored, without a copy of the annotation.
    if (annotation.lineWidth * height == AnnotationCanvasHitTesting::strokeWidth(annotation.lineWidth, height))
        drawBounded(annotation);
    else
        drawBounded(boundedForDrawing(annotation, height));
}

void drawHandle(QPainter& painter, QPointF centre, const QColor& fill, const QColor& stroke)
{
    const QRectF disc(centre.x() - handleDiameter / 2, centre.y() - handleDiameter / 2, handleDiameter, handleDiameter);
    QPainterPath circle;
    circle.addEllipse(disc);
    painter.fillPath(circle, fill);
    strokeOutline(painter, circle, pen(stroke, 1));
}

void drawLineSelection(QPainter& painter, QPointF from, QPointF to, double diameter)
{
    QPainterPath segment(from);
    segment.lineTo(to);
    strokeOutline(painter, segment, outlinePen());
    for (const QPointF end : { from, to }) {
        QPainterPath circle;
        circle.addEllipse(end, diameter / 2, diameter / 2);
        painter.fillPath(circle, white(1));
        strokeOutline(painter, circle, pen(black(0.3), 1));
    }
}

void drawSelectionBox(QPainter& painter, const Annotation& annotation, const AnnotationCanvasGeometry& geometry)
{
    const double height = geometry.contentRect.height;
    if (!std::isfinite(height) || !(height >= 0))
        return;
    const double weight = AnnotationCanvasHitTesting::strokeWidth(annotation.lineWidth, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Around a box kind the outline clears the stroke; the handles sit on the shape's own corners.
    const auto boxChrome = [&](const QRectF& box, bool handles) {
        if (!isFiniteRect(box))
            return;
        strokeOutline(painter, DSShapes::roundedRectangle(grown(box, weight + boxOutset), 4), outlinePen());
        if (handles)
            drawCornerHandles(painter, box, white(1), black(0.3));
    };
    std::visit(
        [&](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, Annotation::Text>) {
                const QPointF position = viewPoint(kind.position, geometry);
                if (!isFinite(position))
                    return;
                const double fontSize = AnnotationCanvasHitTesting::textFontSize(kind.fontSize, height);
                const auto layout = AnnotationCanvasHitTesting::textLayout(kind, fontSize);
                const QRectF box = AnnotationCanvasHitTesting::textBox(*layout, position, annotation.textBackground);
                const double radius = AnnotationCanvasHitTesting::textBoxCornerRadius(*layout, fontSize, annotation.textBackground, box);
                const QRectF outline = grown(box, boxOutset);
                strokeOutline(painter, DSShapes::roundedRectangle(outline, std::min(radius + boxOutset, 0.5 * outline.height())), outlinePen());
                drawHandle(painter, outline.bottomRight() - QPointF(1, 1), white(1), black(0.3));
            } else if constexpr (std::is_same_v<Kind, Annotation::Number>) {
                const QPointF centre = viewPoint(kind.position, geometry);
                if (!isFinite(centre))
                    return;
                const double fontSize = AnnotationCanvasHitTesting::numberFontSize(kind.size, height);
                const QRectF outline = grown(AnnotationCanvasHitTesting::numberBadge(*AnnotationCanvasHitTesting::numberLayout(kind, fontSize), centre, fontSize), boxOutset);
                strokeOutline(painter, DSShapes::roundedRectangle(outline, outline.height() / 2), outlinePen());
                drawHandle(painter, outline.bottomRight() - QPointF(1, 1), white(1), black(0.3));
            } else if constexpr (std::is_same_v<Kind, Annotation::Freehand>) {
                if (kind.points.size() < 2)
                    return;
                QRectF bounds;
                for (const Point& point : kind.points) {
                    const QPointF at = viewPoint(point, geometry);
                    bounds = bounds.isNull() ? QRectF(at, at) : bounds.united(QRectF(at, at));
                }
                boxChrome(bounds, false);
            } else if constexpr (std::is_same_v<Kind, Annotation::Line>) {
                const QPointF from = viewPoint(kind.start, geometry), to = viewPoint(kind.end, geometry);
                if (isFinite(from) && isFinite(to))
                    drawLineSelection(painter, from, to, handleDiameter);
            } else if constexpr (std::is_same_v<Kind, Annotation::Arrow>) {
                const QPointF from = viewPoint(kind.start, geometry), to = viewPoint(kind.end, geometry);
                if (!isFinite(from) || !isFinite(to))
                    return;
                drawHandle(painter, from, white(0.96), black(0.32));
                drawHandle(painter, to, white(0.96), black(0.32));
            } else if constexpr (std::is_same_v<Kind, Annotation::Mosaic>) {
                const QRectF region = mosaicCanvasRect(kind.start, kind.end, geometry);
                if (!isFiniteRect(region))
                    return;
                QPainterPath outline;
                outline.addRect(region);
                strokeOutline(painter, outline, pen(white(0.96 * 0.8), 1.5, Qt::FlatCap, Qt::MiterJoin, { 5, 3 }));
                drawCornerHandles(painter, region, white(0.96), black(0.3));
            } else if constexpr (std::is_same_v<Kind, Annotation::Loupe>) {
                const QRectF lens = annotationViewBounds(kind.start, kind.end, geometry);
                if (!isFiniteRect(lens))
                    return;
                const RGBAColor label = DS::Colors::resolveForDarkAppearance(DS::Colors::System::label);
                QPainterPath outline;
                outline.addEllipse(lens);
                strokeOutline(painter, outline, pen(color(DS::Colors::withOpacity(label, 0.78)), 1, Qt::FlatCap, Qt::MiterJoin, { 3, 2 }));
                drawCornerHandles(painter, lens, color(label), black(0.32));
                drawHandle(painter, AnnotationCanvasHitTesting::loupeHandlePoint(lens, kind.magnification), color(DS::Colors::accent()), black(0.32));
            } else {
                // Rectangle, rounded rectangle, ellipse and highlight.
                boxChrome(annotationViewBounds(kind.start, kind.end, geometry), true);
            }
        },
        annotation.kind);
    painter.restore();
}

}
