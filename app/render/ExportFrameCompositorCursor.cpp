#include "app/render/ExportFrameCompositor.h"

#include "app/render/ClickHighlightRenderer.h"
#include "app/render/CursorRenderer.h"
#include "app/render/LayerCompositing.h"
#include "app/render/annotations/RGBAColorDrawing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kestrovane::ExportFrameCompositor {

namespace {

constexpr double pressShrink = 0.08;
constexpr double smallestFactor = 0.01;
constexpr double rescaleTolerance = 0.001;
constexpr double containmentTolerance = 0.5;
constexpr double shadowOpacity = 0.16;
constexpr double shadowBlurShare = 0.036;
constexpr double shadowDropShare = 0.024;
constexpr double ringRadiusAtBaseHeight = 18;

bool isInUnitSquare(const CursorPosition& position)
{
    return position.x >= 0 && position.x <= 1 && position.y >= 0 && position.y <= 1;
}

bool hasArea(const Rect& rect)
{
    return !rect.isNull() && rect.width > 0 && rect.height > 0;
}

// The hotspot's position in 0...1 of the content (y from the top): the smoothed track while the pointer
// is over the recorded area, the raw pointer where it has left it, and aligned with a drag's ends.
std::optional<Point> cursorPosition(const CursorRecording& recording, double time, bool smoothing)
{
    auto raw = CursorRecording::interpolatedRawPosition(recording.samples(), time);
    const Size reference = recording.motionReferenceSize();
    if (!smoothing) {
        auto shown = CursorRecording::renderablePosition(raw, reference);
        return shown ? std::optional<Point>(Point { shown->x, shown->y }) : std::nullopt;
    }
    std::optional<CursorPosition> chosen = raw;
    if (!raw || isInUnitSquare(*raw)) {
        chosen = CursorRecording::interpolatedTrackPosition(time, recording.smoothedSamples());
        if (!chosen)
            return std::nullopt;
    }
    auto shown = CursorRecording::renderablePosition(chosen, reference);
    if (!shown)
        shown = CursorRecording::renderablePosition(raw, reference);
    if (!shown)
        return std::nullopt;
    const Point position { shown->x, shown->y };
    if (auto aligned = recording.dragAlignedDisplayPosition(time, position))
        return aligned;
    return position;
}

// Holds a coordinate within lo...hi, or centres it when the range is inverted.
double keptWithin(double value, double lo, double hi)
{
    return hi >= lo ? std::min(std::max(value, lo), hi) : (lo + hi) / 2;
}

void drawCursor(QPainter& painter, const Rect& canvas, double time, const FrameRenderResources& resources, const Rect& content, double sizingHeight,
    const Rect& visibleRect)
{
    const PreviewCursorResources& cursor = resources.cursor;
    if (!cursor.cursorRecording || !cursor.preparedCursorRaster)
        return;
    const CursorRecording& recording = *cursor.cursorRecording;
    const PreparedCursorRaster& raster = *cursor.preparedCursorRaster;
    const double visible = cursorVisibleHeight(cursor.cursorStyle, recording, cursor.cursorScale, sizingHeight);
    auto position = cursorPosition(recording, time, cursor.cursorMotionSmoothingEnabled);
    if (!position)
        return;
    const bool showsText = recording.cursorKind(time) == CursorKind::text && raster.text;
    const PreparedCursorVariantRaster& bitmap = showsText ? *raster.text : raster.pointer;
    const ExtentImage& shadow = showsText ? resources.cursorTextShadowCI : resources.cursorPointerShadowCI;
    if (bitmap.image.isNull())
        return;

    const double depth = recording.clickInteractionDepth(time);
    const double press = depth > 1 ? 1 - pressShrink : 1 - pressShrink * std::max(depth, 0.0);
    const double base = CursorRenderer::visibleBaseHeight(cursor.cursorStyle);
    double factor = std::max(visible / base * press / raster.effectiveScale, smallestFactor);
    if (!std::isfinite(factor) || std::abs(factor - 1) <= rescaleTolerance)
        factor = 1;
    const Point anchor { factor * bitmap.anchor.x, factor * bitmap.anchor.y };
    const double height = factor * bitmap.imageHeight;

    const Rect clip = visibleRect.intersection(canvas);
    if (!hasArea(clip))
        return;
    double px = content.minX() + position->x * content.width;
    double py = content.minY() + (1 - position->y) * content.height;
    const Rect tolerated = clip.insetBy(-containmentTolerance, -containmentTolerance);
    if (!(px >= tolerated.minX() && px <= tolerated.maxX() && py >= tolerated.minY() && py <= tolerated.maxY()))
        return;
    double left = 0, right = 0, bottom = 0, top = 0;
    if (cursor.cursorStyle == CursorStyle::circle) {
        left = std::max(bitmap.anchor.x, 0.0);
        right = std::max(bitmap.image.extent().width - bitmap.anchor.x, 0.0);
        bottom = std::max(bitmap.imageHeight - bitmap.anchor.y, 0.0);
        top = std::max(bitmap.anchor.y, 0.0);
    }
    px = keptWithin(px, clip.minX() + left, clip.maxX() - right);
    py = keptWithin(py, clip.minY() + bottom, clip.maxY() - top);

    // The hotspot lands on the point: the picture's bottom-left corner goes below and left of it.
    const double dx = px - anchor.x;
    const double dy = py - (height - anchor.y);
    painter.save();
    painter.setClipRect(LayerCompositing::pixelRect(clip, canvas));
    LayerCompositing::drawPlaced(painter, shadow, factor, dx, dy, canvas);
    LayerCompositing::drawPlaced(painter, bitmap.image, factor, dx, dy, canvas);
    painter.restore();
}

void drawClickRings(QPainter& painter, const Rect& canvas, double time, const FrameRenderResources& resources, const Rect& content, double sizingHeight,
    const Rect& visibleRect)
{
    const PreviewCursorResources& cursor = resources.cursor;
    if (!cursor.clickHighlightEnabled || cursor.clickEvents.empty())
        return;
    const double ringRadius = cursor.cursorRecording
        ? ringRadiusAtBaseHeight * cursorVisibleHeight(cursor.cursorStyle, *cursor.cursorRecording, cursor.cursorScale, sizingHeight)
            / CursorRenderer::visibleBaseHeight(cursor.cursorStyle)
        : cursor.clickHighlightRadius;
    const auto active = ClickHighlightRenderer::activeEvents(cursor.clickEvents, time);
    if (active.empty())
        return;
    const Rect bounds = visibleRect.intersection({ 0, 0, resources.renderSize.width, resources.renderSize.height });
    if (!hasArea(bounds) || !std::isfinite(ringRadius))
        return;
    const double lineWidth = std::min(std::max(0.04 * ringRadius, 2.0), 4.0);
    struct Ring {
        Point centre;
        double radius;
        double opacity;
        Rect outer;
    };
    std::vector<Ring> kept;
    const Rect tolerated = bounds.insetBy(-containmentTolerance, -containmentTolerance);
    for (const ClickEvent& click : active) {
        const double progress = (time - click.timestamp) / ClickHighlightRenderer::ringDuration;
        if (!(progress >= 0 && progress <= 1))
            continue;
        Ring ring { { content.minX() + click.x * content.width, content.minY() + (1 - click.y) * content.height }, ringRadius * progress, 1 - progress, {} };
        const double reach = ring.radius + lineWidth / 2;
        ring.outer = { ring.centre.x - reach, ring.centre.y - reach, 2 * reach, 2 * reach };
        const bool keep = resources.layout.deviceFrameActive
            ? hasArea(ring.outer.intersection(bounds))
            : ring.centre.x >= tolerated.minX() && ring.centre.x <= tolerated.maxX() && ring.centre.y >= tolerated.minY() && ring.centre.y <= tolerated.maxY();
        if (keep)
            kept.push_back(ring);
    }
    if (kept.empty())
        return;
    Rect region = Rect::null();
    for (const Ring& ring : kept)
        region = region.united(ring.outer);
    region = region.integral().intersection({ 0, 0, resources.renderSize.width, resources.renderSize.height }).intersection(bounds);
    if (!hasArea(region))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(LayerCompositing::pixelRect(region, canvas));
    painter.setBrush(Qt::NoBrush);
    const QColor colour = cgColor(cursor.clickHighlightColor);
    for (const Ring& ring : kept) {
        if (!hasArea(ring.outer.intersection(region)))
            continue;
        QColor stroke = colour;
        stroke.setAlphaF(static_cast<float>(colour.alphaF() * ring.opacity));
        painter.setPen(QPen(stroke, lineWidth));
        const QRectF pixel = LayerCompositing::pixelRect({ ring.centre.x - ring.radius, ring.centre.y - ring.radius, 2 * ring.radius, 2 * ring.radius }, canvas);
        painter.drawEllipse(pixel);
    }
    painter.restore();
}

}

ExtentImage cursorShadowCI(const PreparedCursorVariantRaster& bitmap)
{
    if (bitmap.image.isNull())
        return {};
    const double size = std::max(bitmap.imageHeight, 1.0);
    const double radius = shadowBlurShare * size;
    const double offset = shadowDropShare * size;
    const double pad = std::max(3 * radius, 2 * radius + offset);
    const Rect padded = bitmap.image.extent().insetBy(-pad, -pad);
    return VideoExportImages::makeDropShadow(bitmap.image, padded, shadowOpacity, radius, offset);
}

void renderingCursorAndClicks(QPainter& painter, const Rect& canvas, double sourceTime, const FrameRenderResources& resources, const ZoomTransform& zoom,
    bool isZoomed, const Rect& visibleRect)
{
    const PreviewLayoutResources& layout = resources.layout;
    const Rect content = !isZoomed ? layout.contentRect
        : layout.deviceFrameActive ? VideoExportImages::zoomAdjustedContentRect(layout.contentRect, zoom, layout.zoomViewportRect)
                                   : VideoExportImages::zoomAdjustedContentRect(layout.contentRect, zoom);
    // The cursor keeps its size while the content is magnified.
    const double sizingHeight = layout.deviceFrameActive ? layout.zoomViewportRect.height : layout.contentMaskRect.height;
    drawCursor(painter, canvas, sourceTime, resources, content, sizingHeight, visibleRect);
    drawClickRings(painter, canvas, sourceTime, resources, content, sizingHeight, visibleRect);
}

}
