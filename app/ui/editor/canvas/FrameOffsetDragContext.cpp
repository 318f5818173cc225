#include "app/ui/editor/canvas/FrameOffsetDragContext.h"

#include "app/model/look/DeviceFrameSourceGeometry.h"
#include "app/model/look/WindowScreenshotGeometry.h"
#include "app/render/annotations/AnnotationTextLayout.h"
#include "app/ui/editor/canvas/DeviceFrameScreenshotResources.h"

#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <string>

namespace kestrovane {

namespace {

constexpr double annotationHitGrowth = 12;

// An annotation's box in canvas points: normalized points lie on the content, sizes are fractions of
// its height.
struct AnnotationBox {
    const Annotation& annotation;
    QRectF content;

    QPointF at(const Point& point) const
    {
        return { content.x() + point.x * content.width(), content.y() + point.y * content.height() };
    }
    QRectF spanned(const Point& start, const Point& end) const { return QRectF(at(start), at(end)).normalized(); }
    double strokeWidth() const { return std::max(annotation.lineWidth * content.height(), 1.0); }

    std::optional<QRectF> operator()(const Annotation::Text& text) const
    {
        const double size = std::max(8.0, text.fontSize * content.height());
        const auto layout = AnnotationTextLayout::cached(text.content, size, Qt::white, true);
        const QPointF position = at(text.position);
        const QSizeF box(layout->textWidth(), layout->lineHeight());
        if (annotation.textBackground) {
            const double p = layout->font().pixelSize() > 0 ? layout->font().pixelSize() : size;
            return QRectF(position - QPointF(0.35 * p, 0.2 * p), box + QSizeF(0.7 * p, 0.4 * p));
        }
        const QRectF glyphs = layout->glyphBounds();
        const double g = std::max(0.0, layout->ascent() - glyphs.bottom());
        const double f = (layout->lineHeight() - std::max(glyphs.height(), 1.0)) / 2;
        const double d = f >= 0 ? std::max(g - f, 0.0) : g;
        return QRectF(QPointF(position.x(), position.y() + d), box);
    }
    std::optional<QRectF> operator()(const Annotation::Number& number) const
    {
        const double size = std::max(9.0, number.size * content.height());
        const auto layout = AnnotationTextLayout::cached(std::to_string(number.value), size, Qt::white, false);
        const double side = std::max({ 20.0, 1.55 * size, 0.7 * size + layout->glyphBounds().width() });
        const QPointF centre = at(number.position);
        return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
    }
    std::optional<QRectF> operator()(const Annotation::Arrow& arrow) const
    {
        const double grow = 5 * strokeWidth();
        return spanned(arrow.start, arrow.end).adjusted(-grow, -grow, grow, grow);
    }
    std::optional<QRectF> operator()(const Annotation::Line& line) const
    {
        const double grow = 2 * strokeWidth();
        return spanned(line.start, line.end).adjusted(-grow, -grow, grow, grow);
    }
    std::optional<QRectF> operator()(const Annotation::Freehand& freehand) const
    {
        if (freehand.points.empty())
            return std::nullopt;
        QRectF box(at(freehand.points.front()), QSizeF(0, 0));
        for (const Point& point : freehand.points)
            box = box.united(QRectF(at(point), QSizeF(0, 0)));
        return box;
    }
    std::optional<QRectF> operator()(const Annotation::Loupe& loupe) const { return spanned(loupe.start, loupe.end); }
    template<AnnotationKinds::CornerShape shape>
    std::optional<QRectF> operator()(const AnnotationKinds::Corners<shape>& corners) const
    {
        return spanned(corners.start, corners.end);
    }
};

}

std::optional<FrameOffsetDragContext> makeFrameOffsetDragContext(const FrameOffsetDragInputs& inputs)
{
    if (inputs.isCropActive || inputs.mediaKind != MediaKind::screenshot || inputs.frameStyle == DeviceFrameStyle::none)
        return std::nullopt;
    if (inputs.tilt != DeviceFrameTilt::none)
        return std::nullopt;
    if (!isWindowFrame(inputs.frameStyle) && inputs.contentFit != DeviceFrameContentFit::fill)
        return std::nullopt;
    if (inputs.activeDrawTool && *inputs.activeDrawTool != DrawTool::select)
        return std::nullopt;
    if (!inputs.picturePixelSize || !inputs.picturePixelSize->hasArea())
        return std::nullopt;
    const auto layout = deviceFrameLayoutOnCanvas(inputs.frameStyle, inputs.contentSize, inputs.orientation, inputs.canvasScale, inputs.canvasSize);
    if (!layout || !Size { layout->screenRect.width, layout->screenRect.height }.hasArea())
        return std::nullopt;
    std::optional<Rect> visible;
    if (inputs.usesWindowCaptureSurfaceForDeviceFrameFill && inputs.isWindowCaptureSurfaceResolved)
        visible = WindowScreenshotGeometry::sanitizedSurfaceRect(inputs.windowCaptureSurfaceRect);
    const DeviceFrameSourceGeometry source { *inputs.picturePixelSize, DeviceFrameSourceGeometry::sanitized(visible) };
    const auto placement = source.fillPlacement(layout->screenRect, inputs.contentOffsetX, inputs.contentOffsetY);
    const double slackX = std::max(0.0, (placement.visibleContentRect.width - layout->screenRect.width) / 2);
    const double slackY = std::max(0.0, (placement.visibleContentRect.height - layout->screenRect.height) / 2);
    if (!(slackX > frameOffsetSlackThreshold) && !(slackY > frameOffsetSlackThreshold))
        return std::nullopt;
    return FrameOffsetDragContext { layout->screenRect, placement.contentRect, slackX, slackY };
}

bool frameOffsetStartHitsAnnotation(Point point, const Rect& contentRect, const std::vector<Annotation>& annotations)
{
    if (!(contentRect.width > 0) || !(contentRect.height > 0) || annotations.empty())
        return false;
    const QRectF content(contentRect.x, contentRect.y, contentRect.width, contentRect.height);
    const QPointF at(point.x, point.y);
    for (const Annotation& annotation : annotations) {
        const auto box = std::visit(AnnotationBox { annotation, content }, annotation.kind);
        if (box && box->adjusted(-annotationHitGrowth, -annotationHitGrowth, annotationHitGrowth, annotationHitGrowth).contains(at))
            return true;
    }
    return false;
}

}
