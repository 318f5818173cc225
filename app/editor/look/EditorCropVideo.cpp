#include "app/editor/look/EditorCrop.h"

#include "app/editor/core/EditorCore.h"

#include "app/model/project/VideoExportGeometry.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

std::optional<CodableRect> storedCrop(const std::optional<Rect>& rect)
{
    if (!rect)
        return std::nullopt;
    return CodableRect { rect->x, rect->y, rect->width, rect->height };
}

}

// The recording itself is untouched: the project keeps the crop, and the zoom plan, which lives in the
// frame seen through the crop, is carried into the new one.
void EditorCrop::applyVideoCrop()
{
    const auto old = effectiveVideoCropRect();
    const auto now = VideoExportGeometry::effectiveCropRect(*m_cropRect);
    if (old == now) {
        m_cropRect.set(std::nullopt);
        m_host.clearActiveDrawTool();
        return;
    }
    std::vector<ZoomSpan> oldZoomSpans = m_core.project->zoomSpans;
    std::vector<ZoomSpan> newZoomSpans = remapZoomSpans(oldZoomSpans, old, now);
    writeVideoCrop(now, newZoomSpans);
    registerVideoCropUndoRedo(old, now, std::move(oldZoomSpans), std::move(newZoomSpans));
    m_core.objectWillChange().emit();
}

void EditorCrop::writeVideoCrop(const std::optional<Rect>& rect, const std::vector<ZoomSpan>& zoomSpans)
{
    m_core.updateProject([&](Project& changed) { changed.videoCropRect = storedCrop(rect); });
    m_core.updateProject([&](Project& changed) { changed.zoomSpans = zoomSpans; });
    m_cropRect.set(std::nullopt);
    m_host.clearActiveDrawTool();
    m_core.stampUpdatedAt();
    if (m_core.project->mediaKind == MediaKind::video)
        m_host.invalidatePreviewRender();
}

// The saved spans come back as they were; remapping them again would drift.
void EditorCrop::restoreVideoCrop(const std::optional<Rect>& rect, const std::vector<ZoomSpan>& zoomSpans)
{
    writeVideoCrop(rect, zoomSpans);
    m_core.objectWillChange().emit();
}

void EditorCrop::registerVideoCropUndoRedo(const std::optional<Rect>& old, const std::optional<Rect>& now,
    std::vector<ZoomSpan> oldZoomSpans, std::vector<ZoomSpan> newZoomSpans)
{
    m_core.registerUndoRedo(
        Localizer::shared().localizedString("Crop"),
        [this, old, spans = std::move(oldZoomSpans)] { restoreVideoCrop(old, spans); },
        [this, now, spans = std::move(newZoomSpans)] { restoreVideoCrop(now, spans); });
}

// The agent's arguments were checked by the automation handler; a free ratio with a rectangle crops to
// that rectangle as no ratio does, and without one leaves the stored crop as it is.
bool EditorCrop::applyHeadlessVideoCrop(std::optional<Rect> rect, std::optional<HeadlessCropRatio> ratio)
{
    if (m_core.project->mediaKind != MediaKind::video)
        return false;
    if (ratio && ratio->fixedRatio) {
        m_cropRect.set(rect.value_or(effectiveVideoCropRect().value_or(Rect::unit())));
        setCropAspectRatioConstraint(ratio->fixedRatio);
        applyCrop();
    } else if (ratio && !rect) {
        m_cropRect.set(std::nullopt);
    } else {
        m_cropRect.set(rect);
        applyCrop();
    }
    m_cropAspectRatio.set(std::nullopt);
    return true;
}

}
