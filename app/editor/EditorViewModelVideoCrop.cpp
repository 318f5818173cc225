#include "app/editor/EditorViewModel.h"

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
void EditorViewModel::applyVideoCrop()
{
    const auto old = effectiveVideoCropRect();
    const auto now = VideoExportGeometry::effectiveCropRect(*cropRect);
    if (old == now) {
        cropRect.set(std::nullopt);
        activeDrawTool.set(std::nullopt);
        return;
    }
    std::vector<ZoomSpan> oldZoomSpans = project->zoomSpans;
    std::vector<ZoomSpan> newZoomSpans = remapZoomSpans(oldZoomSpans, old, now);
    writeVideoCrop(now, newZoomSpans);
    registerVideoCropUndoRedo(old, now, std::move(oldZoomSpans), std::move(newZoomSpans));
    m_objectWillChange.emit();
}

void EditorViewModel::writeVideoCrop(const std::optional<Rect>& rect, const std::vector<ZoomSpan>& zoomSpans)
{
    updateProject([&](Project& changed) { changed.videoCropRect = storedCrop(rect); });
    updateProject([&](Project& changed) { changed.zoomSpans = zoomSpans; });
    cropRect.set(std::nullopt);
    activeDrawTool.set(std::nullopt);
    stampUpdatedAt();
    if (project->mediaKind == MediaKind::video)
        ++previewRenderRevision;
}

// The saved spans come back as they were; remapping them again would drift.
void EditorViewModel::restoreVideoCrop(const std::optional<Rect>& rect, const std::vector<ZoomSpan>& zoomSpans)
{
    writeVideoCrop(rect, zoomSpans);
    m_objectWillChange.emit();
}

void EditorViewModel::registerVideoCropUndoRedo(const std::optional<Rect>& old, const std::optional<Rect>& now,
    std::vector<ZoomSpan> oldZoomSpans, std::vector<ZoomSpan> newZoomSpans)
{
    registerUndoRedo(
        Localizer::shared().localizedString("Crop"),
        [old, spans = std::move(oldZoomSpans)](EditorViewModel& editor) { editor.restoreVideoCrop(old, spans); },
        [now, spans = std::move(newZoomSpans)](EditorViewModel& editor) { editor.restoreVideoCrop(now, spans); });
}

// The agent's arguments were checked by the automation handler; a free ratio with a rectangle crops to
// that rectangle as no ratio does, and without one leaves the stored crop as it is.
bool EditorViewModel::applyHeadlessVideoCrop(std::optional<Rect> rect, std::optional<HeadlessCropRatio> ratio)
{
    if (project->mediaKind != MediaKind::video)
        return false;
    if (ratio && ratio->fixedRatio) {
        cropRect.set(rect.value_or(effectiveVideoCropRect().value_or(Rect::unit())));
        setCropAspectRatioConstraint(ratio->fixedRatio);
        applyCrop();
    } else if (ratio && !rect) {
        cropRect.set(std::nullopt);
    } else {
        cropRect.set(rect);
        applyCrop();
    }
    cropAspectRatio.set(std::nullopt);
    return true;
}

}
