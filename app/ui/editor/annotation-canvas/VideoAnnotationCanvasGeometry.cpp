#include "app/ui/editor/annotation-canvas/VideoAnnotationCanvasGeometry.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/model/look/DeviceFrameSourceGeometry.h"
#include "app/render/annotations/AnnotationTextLayout.h"
#include "app/render/annotations/FiniteGeometry.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasHitTesting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane {

VideoAnnotationCanvasGeometryInputs VideoAnnotationCanvasGeometryInputs::of(EditorViewModel& editor, Size contentSize, Size canvasSize)
{
    const ProjectLook& look = editor.project->look;
    VideoAnnotationCanvasGeometryInputs inputs;
    inputs.contentSize = contentSize;
    inputs.canvasSize = canvasSize;
    inputs.sourcePixelSize = *editor.sourcePixelSize;
    inputs.videoCropRect = editor.crop().effectiveVideoCropRect();
    inputs.canvasScale = look.canvasScale;
    inputs.deviceFrameStyle = look.deviceFrameStyle;
    inputs.deviceFrameOrientation = look.deviceFrameOrientation;
    inputs.deviceFrameContentFit = look.deviceFrameContentFit;
    inputs.deviceFrameContentOffsetX = look.deviceFrameContentOffsetX;
    inputs.deviceFrameContentOffsetY = look.deviceFrameContentOffsetY;
    inputs.zoom = editor.zoom().currentZoomTransform();
    return inputs;
}

namespace VideoAnnotationCanvasGeometry {

namespace {

QPointF mapped(Point normalised, const Rect& content)
{
    return { content.x + normalised.x * content.width, content.y + normalised.y * content.height };
}

QRectF spanned(QPointF a, QPointF b)
{
    return { std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y()) };
}

// A stored line width as a length on the content, bounded like every drawn stroke; 0 when unusable.
double lineLength(double lineWidth, double height)
{
    if (!std::isfinite(lineWidth) || lineWidth <= 0)
        return 0;
    return std::min(AnnotationCanvasHitTesting::strokeWidth(lineWidth, height), lineWidth * height);
}

}

std::optional<Rect> usableCrop(const std::optional<Rect>& crop)
{
    if (!crop || !crop->isFinite() || !(crop->width > 0) || !(crop->height > 0))
        return std::nullopt;
    return crop;
}

std::optional<DeviceFramePreviewGeometry> deviceGeometry(const VideoAnnotationCanvasGeometryInputs& inputs)
{
    if (!inputs.sourcePixelSize || inputs.deviceFrameStyle == DeviceFrameStyle::none)
        return std::nullopt;
    const Size cropped = EditorCrop::sourcePixelSizeApplyingVideoCrop(*inputs.sourcePixelSize, usableCrop(inputs.videoCropRect));
    if (!(std::isfinite(cropped.width) && std::isfinite(cropped.height)) || !cropped.hasArea())
        return std::nullopt;
    const auto layout = deviceFrameLayoutOnCanvas(
        inputs.deviceFrameStyle, inputs.contentSize, inputs.deviceFrameOrientation, inputs.canvasScale, inputs.canvasSize);
    if (!layout)
        return std::nullopt;
    DeviceFramePreviewGeometry geometry;
    geometry.layout = *layout;
    if (inputs.deviceFrameContentFit == DeviceFrameContentFit::fit) {
        geometry.contentRect = DeviceFrameLayout::contentFitRect(cropped, layout->screenRect);
        geometry.visibleContentRect = geometry.contentRect;
        return geometry;
    }
    const DeviceFrameSourceGeometry source { cropped, std::nullopt };
    const auto placement = source.fillPlacement(layout->screenRect, inputs.deviceFrameContentOffsetX, inputs.deviceFrameContentOffsetY);
    geometry.contentRect = placement.contentRect;
    geometry.visibleContentRect = placement.visibleContentRect;
    geometry.usesVisibleSourceRect = placement.usesVisibleSourceRect;
    return geometry;
}

Rect sourcePlacement(const VideoAnnotationCanvasGeometryInputs& inputs, const std::optional<DeviceFramePreviewGeometry>& device)
{
    if (device)
        return device->contentRect;
    // A stored scale that is not a positive number would place the picture nowhere: it counts as 1.
    const double scale = std::isfinite(inputs.canvasScale) && inputs.canvasScale > 0 ? inputs.canvasScale : 1;
    const double width = inputs.contentSize.width * scale;
    const double height = inputs.contentSize.height * scale;
    const double x = (inputs.canvasSize.width - width) * 0.5;
    const double y = (inputs.canvasSize.height - height) * 0.5;
    const double minX = std::floor(x);
    const double minY = std::floor(y);
    return { minX, minY, std::ceil(x + width) - minX, std::ceil(y + height) - minY };
}

Rect zoomReference(const VideoAnnotationCanvasGeometryInputs& inputs, const std::optional<DeviceFramePreviewGeometry>& device, const Rect& placement)
{
    if (!device)
        return placement;
    const bool centredFill = inputs.deviceFrameContentFit == DeviceFrameContentFit::fill && inputs.deviceFrameContentOffsetX == 0
        && inputs.deviceFrameContentOffsetY == 0;
    return centredFill ? device->layout.screenRect : device->contentRect;
}

Rect uncroppedFrame(const Rect& placement, const std::optional<Rect>& crop)
{
    const auto c = usableCrop(crop);
    if (!c)
        return placement;
    return { placement.x - placement.width * c->x / c->width, placement.y - placement.height * c->y / c->height, placement.width / c->width,
        placement.height / c->height };
}

Rect zoomed(const Rect& rect, const Rect& reference, const ZoomTransform& zoom)
{
    const double s = zoom.scale;
    if (!std::isfinite(s) || !std::isfinite(zoom.offsetX) || !std::isfinite(zoom.offsetY) || !(s > zoomThreshold))
        return rect;
    const double x = reference.midX() + s * (rect.x - reference.midX()) - reference.width * zoom.offsetX * 0.5 * s;
    const double y = reference.midY() + s * (rect.y - reference.midY()) - reference.height * zoom.offsetY * 0.5 * s;
    return { x, y, rect.width * s, rect.height * s };
}

Mapping map(const VideoAnnotationCanvasGeometryInputs& inputs)
{
    Mapping mapping;
    mapping.device = deviceGeometry(inputs);
    mapping.sourcePlacement = sourcePlacement(inputs, mapping.device);
    mapping.zoomReference = zoomReference(inputs, mapping.device, mapping.sourcePlacement);
    mapping.contentRect = zoomed(uncroppedFrame(mapping.sourcePlacement, inputs.videoCropRect), mapping.zoomReference, inputs.zoom);
    mapping.creationRegion = { mapping.device ? mapping.device->layout.screenRect : mapping.sourcePlacement, 0, DeviceFrameScreenCorners::all };
    return mapping;
}

std::optional<std::pair<Point, Point>> strokeCorners(const std::vector<Point>& points)
{
    if (points.empty())
        return std::nullopt;
    const auto [minX, maxX] = std::ranges::minmax(points, {}, &Point::x);
    const auto [minY, maxY] = std::ranges::minmax(points, {}, &Point::y);
    return std::pair { Point { minX.x, minY.y }, Point { maxX.x, maxY.y } };
}

std::optional<QRectF> box(const Annotation& annotation, const Rect& content)
{
    using namespace AnnotationCanvasHitTesting;
    const auto result = std::visit(
        [&](const auto& kind) -> std::optional<QRectF> {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, Annotation::Text>) {
                const double size = textFontSize(kind.fontSize, content.height);
                return textLayout(kind, size)->editingHitRect(mapped(kind.position, content), annotation.textBackground);
            } else if constexpr (std::is_same_v<Kind, Annotation::Number>) {
                const double size = numberFontSize(kind.size, content.height);
                return numberBadge(*numberLayout(kind, size), mapped(kind.position, content), size);
            } else if constexpr (std::is_same_v<Kind, Annotation::Freehand>) {
                const auto corners = strokeCorners(kind.points);
                if (!corners)
                    return std::nullopt;
                return spanned(mapped(corners->first, content), mapped(corners->second, content));
            } else {
                return spanned(mapped(kind.start, content), mapped(kind.end, content));
            }
        },
        annotation.kind);
    if (!result || !isFiniteRect(*result))
        return std::nullopt;
    return result;
}

QPainterPath interactionShape(bool takesWholeCanvas, const std::vector<Annotation>& visible, const Rect& content, Size canvasSize)
{
    QPainterPath shape;
    if (takesWholeCanvas) {
        shape.addRect(0, 0, canvasSize.width, canvasSize.height);
        return shape;
    }
    for (const Annotation& annotation : visible)
        if (const auto found = box(annotation, content))
            shape.addRect(found->adjusted(-hitAreaOutset, -hitAreaOutset, hitAreaOutset, hitAreaOutset));
    return shape;
}

std::vector<OutlineBox> chipOutlineBoxes(const std::vector<Annotation>& visible, const std::vector<Uuid>& members, const Rect& content)
{
    std::vector<OutlineBox> boxes;
    if (members.empty())
        return boxes;
    for (const Annotation& annotation : visible) {
        if (std::ranges::find(members, annotation.id) == members.end())
            continue;
        const auto found = box(annotation, content);
        if (!found)
            continue;
        const double width = lineLength(annotation.lineWidth, content.height);
        double margin = 4;
        if (std::holds_alternative<Annotation::Arrow>(annotation.kind))
            margin += width * 4;
        else if (std::holds_alternative<Annotation::Rectangle>(annotation.kind) || std::holds_alternative<Annotation::RoundedRectangle>(annotation.kind)
            || std::holds_alternative<Annotation::Ellipse>(annotation.kind) || std::holds_alternative<Annotation::Line>(annotation.kind)
            || std::holds_alternative<Annotation::Freehand>(annotation.kind))
            margin += width * 0.5;
        const QRectF grown = found->adjusted(-margin, -margin, margin, margin);
        boxes.push_back({ annotation.id, { grown.x(), grown.y(), grown.width(), grown.height() } });
    }
    return boxes;
}

}

}
