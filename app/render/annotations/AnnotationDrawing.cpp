#include "app/render/annotations/RGBAColorDrawing.h"
#include "app/render/annotations/AnnotationRenderer.h"
#include "app/render/annotations/AnnotationStrokeGrowth.h"
#include "app/render/annotations/AnnotationTextLayout.h"
#include "app/render/annotations/ArrowGeometry.h"
#include "app/render/annotations/FiniteGeometry.h"
#include "app/render/annotations/FreehandGeometry.h"

#include "platform/image/GaussianBlur.h"
#include "platform/image/ImageFormat.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace kestrovane {

namespace {

constexpr double minimumTextSize = 8;
constexpr double minimumBadgeSize = 9;
constexpr double minimumBadgeDiameter = 20;
constexpr double shadowAlpha = 0.35;
constexpr double shadowOffset = 2;
// A shadow blur of 4 is a Gaussian of about half that deviation; three deviations hold all of it.
constexpr double shadowSigma = 2;
constexpr int shadowMargin = 7;
// Antialiasing reaches one pixel past the geometry.
constexpr double antialiasMargin = 1;

// What drawing an annotation does, so that painting it and measuring where it paints are one piece of
// code. Everything passes through `transform`, the motion's offset or scale within the drawing space.
class AnnotationCanvas {
public:
    virtual ~AnnotationCanvas() = default;
    // Filled twice, the first time over a soft shadow.
    virtual void fillShadowed(const QPainterPath&, const QColor&) = 0;
    virtual void fill(const QPainterPath&, const QColor&) = 0;
    virtual void stroke(const QPainterPath&, const QPen&) = 0;
    virtual void text(const AnnotationTextLayout&, QPointF topLeft) = 0;

    QTransform transform;
};

class PaintingCanvas final : public AnnotationCanvas {
public:
    explicit PaintingCanvas(QPainter& painter)
        : m_painter(painter)
    {
    }

    void fillShadowed(const QPainterPath& shape, const QColor& color) override
    {
        paintShadow(shape);
        fill(shape, color);
        fill(shape, color);
    }

    void fill(const QPainterPath& shape, const QColor& color) override
    {
        m_painter.save();
        m_painter.setTransform(transform, true);
        m_painter.fillPath(shape, color);
        m_painter.restore();
    }

    void stroke(const QPainterPath& shape, const QPen& pen) override
    {
        m_painter.save();
        m_painter.setTransform(transform, true);
        m_painter.strokePath(shape, pen);
        m_painter.restore();
    }

    void text(const AnnotationTextLayout& layout, QPointF topLeft) override
    {
        m_painter.save();
        m_painter.setTransform(transform, true);
        layout.draw(m_painter, topLeft);
        m_painter.restore();
    }

private:
    // Black at 0.35 under the shape, blurred and moved two pixels down on screen. It is rendered in
    // device pixels, so a scaled badge gets the same softness as a resting one.
    void paintShadow(const QPainterPath& shape)
    {
        QPainterPath deviceShape = (transform * m_painter.transform()).map(shape);
        QRectF deviceBounds = deviceShape.boundingRect();
        // Turned into whole pixels below, which a bound that is not finite cannot be.
        if (!isFiniteRect(deviceBounds))
            return;
        QRect area = deviceBounds.toAlignedRect().adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin);
        // Only what can land on the device is blurred: a shape far larger than the picture (an absurd
        // font size from a damaged project) must not make a picture of its own size. The bound counts
        // the device's size in whichever pixels it reports, scaled up, so it never cuts what shows.
        if (const QPaintDevice* device = m_painter.device()) {
            const double ratio = std::max(1.0, device->devicePixelRatioF());
            const QRect reach(-2 * shadowMargin, -2 * shadowMargin, static_cast<int>(std::ceil(device->width() * ratio)) + 4 * shadowMargin,
                static_cast<int>(std::ceil(device->height() * ratio)) + 4 * shadowMargin);
            area &= reach;
        }
        if (area.isEmpty())
            return;
        QImage mask(area.size(), imagePixelFormat);
        if (mask.isNull())
            return;
        mask.fill(Qt::transparent);
        {
            QPainter maskPainter(&mask);
            maskPainter.setRenderHint(QPainter::Antialiasing);
            maskPainter.translate(-area.topLeft());
            maskPainter.fillPath(deviceShape, QColor::fromRgbF(0, 0, 0, shadowAlpha));
        }
        QImage blurred = gaussianBlurred(mask, shadowSigma);
        if (blurred.isNull())
            return;
        m_painter.save();
        m_painter.resetTransform();
        m_painter.drawImage(QPointF(area.topLeft()) + QPointF(0, shadowOffset), blurred);
        m_painter.restore();
    }

    QPainter& m_painter;
};

class BoundsCanvas final : public AnnotationCanvas {
public:
    void fillShadowed(const QPainterPath& shape, const QColor& color) override
    {
        fill(shape, color);
        QRectF shadow = transform.mapRect(shape.boundingRect()).adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin + shadowOffset);
        add(shadow);
    }

    void fill(const QPainterPath& shape, const QColor&) override { add(transform.mapRect(shape.boundingRect())); }

    void stroke(const QPainterPath& shape, const QPen& pen) override
    {
        // Half the width covers round caps; a whole width covers the mitred right-angle corners.
        double reach = pen.widthF();
        add(transform.mapRect(shape.controlPointRect()).adjusted(-reach, -reach, reach, reach));
    }

    void text(const AnnotationTextLayout& layout, QPointF topLeft) override { add(transform.mapRect(layout.drawnRect(topLeft))); }

    QRectF bounds() const { return m_bounds.isNull() ? QRectF() : m_bounds.adjusted(-antialiasMargin, -antialiasMargin, antialiasMargin, antialiasMargin); }

private:
    // A piece that is not finite is drawn nowhere, and must not make the whole bounds unusable.
    void add(const QRectF& rect)
    {
        if (isFiniteRect(rect))
            m_bounds = m_bounds.united(rect);
    }

    QRectF m_bounds;
};

QPointF mapped(Point point, const QRectF& content)
{
    return { content.x() + content.width() * point.x, content.y() + content.height() * point.y };
}

// A size raised to its minimum; one that is not finite stays so, and its annotation is not drawn.
double atLeast(double value, double minimum)
{
    return std::isnan(value) || value >= minimum ? value : minimum;
}

QPen strokePen(const QColor& color, double width, Qt::PenCapStyle cap = Qt::RoundCap, Qt::PenJoinStyle join = Qt::RoundJoin)
{
    QPen pen(color, width, Qt::SolidLine, cap, join);
    return pen;
}

// The first share of the outline from its start, drawn as one dash of that length.
void strokeGrowing(AnnotationCanvas& canvas, const QPainterPath& outline, double length, double progress, QPen pen)
{
    if (!(progress > AnnotationRenderer::strokeCutOff) || !(length > 0) || !std::isfinite(length))
        return;
    // Dash lengths count in pen widths.
    double width = pen.widthF();
    pen.setDashPattern({ progress * length / width, length / width });
    pen.setDashOffset(0);
    canvas.stroke(outline, pen);
}

struct KindDrawing {
    AnnotationCanvas& canvas;
    const Annotation& annotation;
    const QRectF& content;
    const VideoAnnotationMotionFrame& frame;
    double progress;
    double lineWidth;
    QColor color;

    void operator()(const Annotation::Text& text) const
    {
        if (text.content.empty())
            return;
        double height = content.height();
        double fontSize = atLeast(text.fontSize * height, minimumTextSize);
        QPointF position = mapped(text.position, content);
        if (!std::isfinite(fontSize) || !isFinite(position))
            return;
        if (double rise = frame.rise * height; rise != 0 && std::isfinite(rise))
            canvas.transform.translate(0, rise);
        QColor textColor = annotation.textBackground ? QColor(Qt::white) : color;
        auto layout = AnnotationTextLayout::cached(text.content, fontSize, textColor, true);
        if (annotation.textBackground) {
            double size = layout->font().pointSizeF();
            QRectF pill(position.x() - 0.35 * size, position.y() - 0.2 * size, layout->textWidth() + 0.7 * size, layout->lineHeight() + 0.4 * size);
            double radius = std::min(pill.height() * 0.5, 0.3 * fontSize);
            QPainterPath shape;
            shape.addRoundedRect(pill, radius, radius);
            canvas.fillShadowed(shape, color);
        }
        canvas.text(*layout, position);
    }

    void operator()(const Annotation::Number& number) const
    {
        QPointF centre = mapped(number.position, content);
        double fontSize = atLeast(number.size * content.height(), minimumBadgeSize);
        if (!std::isfinite(fontSize) || !isFinite(centre))
            return;
        if (frame.scale != 1 && frame.scale > 0 && std::isfinite(frame.scale)) {
            canvas.transform.translate(centre.x(), centre.y());
            canvas.transform.scale(frame.scale, frame.scale);
            canvas.transform.translate(-centre.x(), -centre.y());
        }
        auto layout = AnnotationTextLayout::cached(std::to_string(number.value), fontSize, Qt::white, false);
        double diameter = std::max({ 1.55 * fontSize, 0.7 * fontSize + layout->glyphBounds().width(), minimumBadgeDiameter });
        QPainterPath circle;
        circle.addEllipse(centre, diameter / 2, diameter / 2);
        canvas.fillShadowed(circle, color);
        QPointF origin = layout->visualCenterOrigin(centre);
        canvas.text(*layout, QPointF(origin.x(), origin.y() - 0.01 * fontSize));
    }

    void operator()(const Annotation::Arrow& arrow) const
    {
        if (progress <= AnnotationRenderer::strokeCutOff)
            return;
        QPointF start = mapped(arrow.start, content);
        QPointF end = mapped(arrow.end, content);
        if (progress < 1)
            end = start + progress * (end - start);
        double length = std::hypot(end.x() - start.x(), end.y() - start.y());
        QPainterPath outline = ArrowGeometry::path(start, end, ArrowGeometry::metrics(lineWidth, length), length);
        if (outline.isEmpty())
            return;
        outline.setFillRule(Qt::WindingFill);
        canvas.fill(outline, color);
    }

    void operator()(const Annotation::Rectangle& rectangle) const
    {
        QRectF rect = AnnotationRenderer::spannedRect(rectangle.start, rectangle.end, content);
        if (!isFiniteRect(rect))
            return;
        QPen pen = strokePen(color, lineWidth, Qt::FlatCap, Qt::MiterJoin);
        QPainterPath outline;
        outline.moveTo(rect.topLeft());
        outline.lineTo(rect.topRight());
        outline.lineTo(rect.bottomRight());
        outline.lineTo(rect.bottomLeft());
        outline.closeSubpath();
        strokeShape(outline, 2 * (rect.width() + rect.height()), pen);
    }

    void operator()(const Annotation::RoundedRectangle& rectangle) const
    {
        QRectF rect = AnnotationRenderer::spannedRect(rectangle.start, rectangle.end, content);
        double radius = 0.18 * std::min(rect.width(), rect.height());
        double length = 2 * std::numbers::pi * radius + 2 * (std::max(rect.height() - 2 * radius, 0.0) + std::max(rect.width() - 2 * radius, 0.0));
        strokeShape(AnnotationStrokeGrowth::roundedRectanglePath(rect, radius), length, strokePen(color, lineWidth));
    }

    void operator()(const Annotation::Ellipse& ellipse) const
    {
        QRectF rect = AnnotationRenderer::spannedRect(ellipse.start, ellipse.end, content);
        strokeShape(AnnotationStrokeGrowth::ellipsePath(rect), AnnotationStrokeGrowth::ellipsePerimeter(rect), strokePen(color, lineWidth));
    }

    void operator()(const Annotation::Line& line) const
    {
        if (progress <= AnnotationRenderer::strokeCutOff)
            return;
        QPointF start = mapped(line.start, content);
        QPointF end = mapped(line.end, content);
        if (progress < 1)
            end = start + progress * (end - start);
        if (!isFinite(start) || !isFinite(end))
            return;
        QPainterPath segment(start);
        segment.lineTo(end);
        canvas.stroke(segment, strokePen(color, lineWidth));
    }

    void operator()(const Annotation::Freehand& freehand) const
    {
        if (freehand.points.size() < 2)
            return;
        std::vector<QPointF> points;
        points.reserve(freehand.points.size());
        for (const Point& point : freehand.points)
            points.push_back(mapped(point, content));
        if (!std::all_of(points.begin(), points.end(), isFinite))
            return;
        strokeShape(FreehandGeometry::cgPath(points), AnnotationStrokeGrowth::polylineLength(points), strokePen(color, lineWidth));
    }

    // Drawn by the effects or elsewhere in the frame pipeline.
    void operator()(const Annotation::Highlight&) const { }
    void operator()(const Annotation::Loupe&) const { }
    void operator()(const Annotation::Mosaic&) const { }

    // The geometry gives an empty outline for a shape that is not finite.
    void strokeShape(const QPainterPath& outline, double length, const QPen& pen) const
    {
        if (outline.isEmpty() || !isFiniteRect(outline.controlPointRect()))
            return;
        if (progress >= 1)
            canvas.stroke(outline, pen);
        else
            strokeGrowing(canvas, outline, length, progress, pen);
    }
};

void drawOn(AnnotationCanvas& canvas, const Annotation& annotation, const QRectF& content, const VideoAnnotationMotionFrame& frame)
{
    if (!isFiniteRect(content))
        return;
    double progress = std::isnan(frame.strokeProgress) ? 0 : std::clamp(frame.strokeProgress, 0.0, 1.0);
    double lineWidth = atLeast(annotation.lineWidth * content.height(), 1);
    if (!std::isfinite(lineWidth))
        return;
    std::visit(KindDrawing { canvas, annotation, content, frame, progress, lineWidth, cgColor(annotation.color) }, annotation.kind);
}

}

QRectF AnnotationRenderer::spannedRect(Point start, Point end, const QRectF& contentRect)
{
    return QRectF(mapped(start, contentRect), mapped(end, contentRect)).normalized();
}

void AnnotationRenderer::draw(QPainter& painter, const Annotation& annotation, const QRectF& contentRect, const VideoAnnotationMotionFrame& frame)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PaintingCanvas canvas(painter);
    drawOn(canvas, annotation, contentRect, frame);
    painter.restore();
}

QRectF AnnotationRenderer::drawnBounds(const Annotation& annotation, const QRectF& contentRect, const VideoAnnotationMotionFrame& frame)
{
    BoundsCanvas canvas;
    drawOn(canvas, annotation, contentRect, frame);
    return canvas.bounds();
}

}
