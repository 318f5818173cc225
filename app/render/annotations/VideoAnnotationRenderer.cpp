#include "app/render/annotations/VideoAnnotationRenderer.h"

#include "app/editor/annotations/lane/VideoAnnotationChipKey.h"
#include "app/editor/annotations/lane/VideoAnnotationMotion.h"
#include "app/render/annotations/AnnotationRenderer.h"
#include "app/render/annotations/FiniteGeometry.h"
#include "platform/image/ImageCrop.h"
#include "platform/image/ImageFormat.h"
#include "platform/log/Log.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kestrovane {

namespace {

constexpr double fadeLength = 0.18;

const Log& videoAnnotationRendererLog()
{
    static const Log log("VideoAnnotationRenderer");
    return log;
}

double clamp01(double value)
{
    return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
}

VideoAnnotationMotionFrame entranceFrame(const Annotation& annotation, const VideoAnnotationTiming::DisplayRange& original, double time, bool staggered)
{
    double local = std::max(time - original.lowerBound, 0.0);
    double remaining = std::max(original.upperBound - time, 0.0);
    double duration = original.upperBound - original.lowerBound;
    if (annotation.videoTiming->entrance == VideoAnnotationTiming::Entrance::automatic)
        return VideoAnnotationMotion::autoFrame(annotation.kind, local, remaining, duration, staggered);
    VideoAnnotationMotionFrame frame;
    double half = duration * 0.5;
    if (half > 0) {
        double length = std::min(fadeLength, half);
        frame.opacity = std::min(clamp01(local / length), clamp01(remaining / length));
    }
    return frame;
}

template<typename Kind>
bool isKind(const Annotation& annotation)
{
    return std::holds_alternative<Kind>(annotation.kind);
}

}

VideoAnnotationRenderer::VideoAnnotationRenderer(DrawObserver drawObserver)
    : m_drawObserver(std::move(drawObserver))
{
}

std::vector<VideoAnnotationRenderer::VisibleAnnotation> VideoAnnotationRenderer::visibleAnnotations(const std::vector<Annotation>& annotations,
    const std::vector<Clip>& clips, double displayTime, bool animateEntrance, const std::optional<Uuid>& excludedID, const std::optional<Annotation>& loupePreview)
{
    std::vector<VisibleAnnotation> visible;
    auto strokeKeys = VideoAnnotationMotion::chipKeysContainingStrokes(annotations);
    for (const Annotation& annotation : annotations) {
        if ((excludedID && annotation.id == *excludedID) || isKind<Annotation::Mosaic>(annotation) || !annotation.videoTiming)
            continue;
        const VideoAnnotationTiming& timing = *annotation.videoTiming;
        auto range = timing.displayRange(clips);
        if (!range || !(range->lowerBound <= displayTime && displayTime < range->upperBound))
            continue;
        VideoAnnotationMotionFrame frame;
        if (animateEntrance && timing.entrance != VideoAnnotationTiming::Entrance::none) {
            if (auto original = timing.originalDisplayRange(clips)) {
                bool staggered = strokeKeys.contains(VideoAnnotationChipKey::of(timing, false));
                frame = entranceFrame(annotation, *original, displayTime, staggered);
            }
        }
        if (!(frame.opacity > 0))
            continue;
        if (VideoAnnotationMotion::isStroked(annotation.kind) && frame.strokeProgress <= AnnotationRenderer::strokeCutOff)
            continue;
        visible.push_back({ annotation, frame });
    }
    if (loupePreview && isKind<Annotation::Loupe>(*loupePreview))
        visible.push_back({ *loupePreview, VideoAnnotationMotionFrame::resting() });
    return visible;
}

QTransform VideoAnnotationRenderer::zoomMap(const ZoomTransform& zoom, const QRectF& viewport)
{
    double scale = zoom.scale;
    double offsetX = zoom.offsetX;
    double offsetY = zoom.offsetY;
    if (!(scale > zoomThreshold) || !std::isfinite(scale) || !std::isfinite(offsetX) || !std::isfinite(offsetY))
        return {};
    QPointF centre = viewport.center();
    // Our output is y down, so the vertical offset moves the view the other way from a y-up space.
    QPointF target(centre.x() - viewport.width() * offsetX * 0.5 * scale, centre.y() - viewport.height() * offsetY * 0.5 * scale);
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(scale, scale) * QTransform::fromTranslate(target.x(), target.y());
}

QRectF VideoAnnotationRenderer::sourceRect(const QRectF& rect, const std::optional<Rect>& crop, bool yDown)
{
    if (!crop || !(crop->width > 0) || !(crop->height > 0))
        return rect;
    double vertical = yDown ? crop->minY() : 1 - crop->maxY();
    return { rect.left() - (crop->minX() / crop->width) * rect.width(), rect.top() - rect.height() * (vertical / crop->height), rect.width() / crop->width,
        rect.height() / crop->height };
}

std::optional<PlacedImage> VideoAnnotationRenderer::placedFrame(const QImage& frame, const std::optional<Rect>& crop, const QRectF& placement)
{
    if (!isFiniteRect(placement))
        return std::nullopt;
    QImage cropped = croppedImage(frame, crop);
    if (cropped.width() <= 0 || cropped.height() <= 0)
        return std::nullopt;
    return PlacedImage { std::move(cropped), placement };
}

std::optional<AnnotationLayer> VideoAnnotationRenderer::render(const std::vector<VisibleAnnotation>& visible, const QRectF& contentRect, const QRectF& viewport,
    QSizeF renderSize, const std::optional<Rect>& crop, const ZoomTransform& zoom, const SourceContent& sourceContent, QImage* storage)
{
    std::lock_guard guard(m_lock);
    if (visible.empty()) {
        keepRasters(visible);
        return std::nullopt;
    }
    if (!isFiniteRect(contentRect) || !isFiniteRect(viewport) || !std::isfinite(renderSize.width()) || !std::isfinite(renderSize.height())
        || renderSize.width() > AnnotationRenderer::maximumRenderSide || renderSize.height() > AnnotationRenderer::maximumRenderSide) {
        videoAnnotationRendererLog().debug("Refused to render annotations into a rectangle or size that is not finite");
        return std::nullopt;
    }
    QRectF source = sourceRect(contentRect, crop, true);
    if (!isFiniteRect(source)) {
        videoAnnotationRendererLog().debug("Refused to render annotations under a crop that is not finite");
        return std::nullopt;
    }
    QTransform zoomMap = VideoAnnotationRenderer::zoomMap(zoom, viewport);

    std::vector<Annotation> highlights;
    AnnotationRenderer::HighlightOpenness openness;
    double veilOpacity = 0;
    for (const VisibleAnnotation& entry : visible) {
        if (isKind<Annotation::Highlight>(entry.annotation)) {
            highlights.push_back(entry.annotation);
            veilOpacity = std::max(veilOpacity, clamp01(entry.frame.opacity));
        }
    }
    // Each cut-out opens with its own highlight while the veil fades with the most opaque one.
    for (const VisibleAnnotation& entry : visible) {
        if (!isKind<Annotation::Highlight>(entry.annotation))
            continue;
        // The most opaque one sets the veil; with none above zero, no cut-out is open either.
        double open = veilOpacity > 0 ? std::min(clamp01(entry.frame.opacity) / veilOpacity, 1.0) : 0;
        auto [slot, inserted] = openness.try_emplace(entry.annotation.id, open);
        if (!inserted)
            slot->second = std::max(slot->second, open);
    }
    std::optional<AnnotationLayer> veil;
    if (!highlights.empty())
        veil = AnnotationRenderer::renderEffectsCI(highlights, std::nullopt, source, renderSize, openness);

    auto lens = lensLayer(visible, source, zoomMap, viewport, renderSize, sourceContent);
    bool onlyLoupes = std::all_of(visible.begin(), visible.end(), [](const VisibleAnnotation& entry) { return isKind<Annotation::Loupe>(entry.annotation); });
    if (!lens && onlyLoupes) {
        keepRasters(visible);
        return std::nullopt;
    }

    std::vector<DrawnLayer> drawn;
    for (const VisibleAnnotation& entry : visible) {
        if (!isKind<Annotation::Highlight>(entry.annotation) && !isKind<Annotation::Loupe>(entry.annotation))
            drawn.push_back(drawnLayer(entry, source, renderSize));
    }

    // Only what the layers cover is kept, so a few small annotations do not cost a whole frame.
    QRectF covered;
    if (veil)
        covered = zoomMap.mapRect(QRectF(veil->drawnRect()));
    if (lens)
        covered = covered.united(QRectF(lens->drawnRect()));
    for (const DrawnLayer& entry : drawn)
        covered = covered.united(zoomMap.mapRect(QRectF(entry.layer.drawnRect())));
    auto output = AnnotationRenderer::bitmapCI(renderSize, covered.adjusted(-1, -1, 1, 1).intersected(viewport), [&](QPainter& painter) {
        painter.setClipRect(viewport);
        painter.save();
        painter.setTransform(zoomMap, true);
        if (veil)
            veil->drawOnto(painter, veilOpacity);
        painter.restore();
        if (lens)
            lens->drawOnto(painter);
        painter.setTransform(zoomMap, true);
        for (const DrawnLayer& entry : drawn)
            entry.layer.drawOnto(painter, entry.opacity);
    }, storage);
    keepRasters(visible);
    return output;
}

VideoAnnotationRenderer::DrawnLayer VideoAnnotationRenderer::drawnLayer(const VisibleAnnotation& entry, const QRectF& sourceRect, QSizeF renderSize)
{
    const Annotation& annotation = entry.annotation;
    double opacity = clamp01(entry.frame.opacity);
    // Entering and leaving annotations change every frame: they are drawn afresh and never kept.
    if (!entry.frame.isAtRest()) {
        if (m_drawObserver)
            m_drawObserver(annotation);
        return { AnnotationRenderer::renderCI({ annotation }, sourceRect, renderSize, { { annotation.id, entry.frame } }), opacity };
    }
    auto cached = m_rasters.find(annotation.id);
    if (cached != m_rasters.end() && cached->second.annotation == annotation && cached->second.rect == sourceRect && cached->second.size == renderSize)
        return { cached->second.layer, opacity };
    if (m_drawObserver)
        m_drawObserver(annotation);
    AnnotationLayer layer = AnnotationRenderer::renderCI({ annotation }, sourceRect, renderSize);
    m_rasters.insert_or_assign(annotation.id, Raster { annotation, sourceRect, renderSize, layer });
    return { std::move(layer), opacity };
}

std::optional<AnnotationLayer> VideoAnnotationRenderer::lensLayer(const std::vector<VisibleAnnotation>& visible, const QRectF& sourceRect, const QTransform& zoomMap,
    const QRectF& viewport, QSizeF renderSize, const SourceContent& sourceContent) const
{
    struct Lens {
        QRectF rect;
        double magnification = 1;
        double opacity = 1;
    };
    std::vector<Lens> lenses;
    QRectF lensArea;
    for (const VisibleAnnotation& entry : visible) {
        const auto* loupe = std::get_if<Annotation::Loupe>(&entry.annotation.kind);
        if (!loupe)
            continue;
        QRectF rect = zoomMap.mapRect(AnnotationRenderer::spannedRect(loupe->start, loupe->end, sourceRect));
        if (rect.width() > 1 && rect.height() > 1 && rect.intersects(viewport)) {
            lenses.push_back({ rect, loupe->magnification, clamp01(entry.frame.opacity) });
            lensArea = lensArea.united(rect.adjusted(-1, -1, 1, 1));
        }
    }
    if (lenses.empty() || !sourceContent)
        return std::nullopt;
    auto source = sourceContent();
    if (!source || source->image.isNull())
        return std::nullopt;
    bool anyLens = false;
    auto layer = AnnotationRenderer::bitmapCI(renderSize, lensArea.intersected(viewport), [&](QPainter& painter) {
        // Loupes magnify what the viewer sees: the zoomed source.
        for (const Lens& lens : lenses)
            anyLens = AnnotationRenderer::drawLens(painter, *source, zoomMap, lens.rect, lens.magnification, viewport, lens.opacity) || anyLens;
    });
    if (!anyLens)
        return std::nullopt;
    return layer;
}

void VideoAnnotationRenderer::keepRasters(const std::vector<VisibleAnnotation>& visible)
{
    if (m_rasters.empty())
        return;
    std::unordered_set<Uuid> shown;
    for (const VisibleAnnotation& entry : visible)
        shown.insert(entry.annotation.id);
    std::erase_if(m_rasters, [&](const auto& entry) { return !shown.contains(entry.first); });
}

}
