#include "app/editor/EditorViewModel.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/core/EditorLogs.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// The shifted origin on one axis, kept inside the content; a region longer than the content starts at 0.
double originWithinContent(double shifted, double length)
{
    double limit = 1 - length;
    if (!(limit >= 0))
        limit = 0;
    if (std::isnan(shifted))
        return 0;
    return std::max(std::min(limit, shifted), 0.0);
}

Point shifted(const Point& point, const Point& offset) { return { point.x + offset.x, point.y + offset.y }; }

std::string mosaicPasteActionName(MosaicStyle style)
{
    return Localizer::shared().localizedString(style == MosaicStyle::blur ? "Paste Blur" : "Paste Mosaic");
}

// The rectangle a mosaic annotation covers, whichever corners its start and end are.
Rect regionOf(const Annotation::Mosaic& mosaic)
{
    return { std::min(mosaic.start.x, mosaic.end.x), std::min(mosaic.start.y, mosaic.end.y),
        std::abs(mosaic.end.x - mosaic.start.x), std::abs(mosaic.end.y - mosaic.start.y) };
}

}

void EditorViewModel::setCopiedCanvasItem(std::optional<CanvasClipboardItem> item)
{
    copiedCanvasItem = std::move(item);
    m_objectWillChange.emit();
}

bool EditorViewModel::copySelectedAnnotation()
{
    auto selected = selectedAnnotation();
    if (!selected)
        return false;
    setCopiedCanvasItem(CanvasClipboardItem::annotation(std::move(*selected)));
    return true;
}

bool EditorViewModel::copyMosaicRegion(std::int64_t index)
{
    const auto& regions = *mosaicRegions;
    if (index < 0 || index >= static_cast<std::int64_t>(regions.size()))
        return false;
    setCopiedCanvasItem(CanvasClipboardItem::mosaicRegion(regions[static_cast<std::size_t>(index)]));
    return true;
}

Rect EditorViewModel::shiftedMosaicRegion(const Rect& region, const Point& offset)
{
    return { originWithinContent(region.minX() + offset.x, region.width),
        originWithinContent(region.minY() + offset.y, region.height), region.width, region.height };
}

// Nothing is clamped: a copy may reach past the content, as a drawn mark may.
Annotation EditorViewModel::duplicateAnnotation(const Annotation& annotation, const Point& offset)
{
    Annotation copy = annotation;
    copy.id = Uuid::random();
    copy.videoTiming.reset();
    std::visit(
        [&](auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, Annotation::Text> || std::is_same_v<Kind, Annotation::Number>) {
                kind.position = shifted(kind.position, offset);
            } else if constexpr (std::is_same_v<Kind, Annotation::Freehand>) {
                for (auto& point : kind.points)
                    point = shifted(point, offset);
            } else {
                kind.start = shifted(kind.start, offset);
                kind.end = shifted(kind.end, offset);
            }
        },
        copy.kind);
    return copy;
}

// Refused without any change when the copy cannot be stored (a value that is not finite) or, on a
// video, cannot be placed in time: a video never shows an annotation without a timing.
std::optional<CanvasPasteResult> EditorViewModel::pasteCopiedAnnotation(
    const Annotation& source, const Point& offset, const std::string& actionName, bool updatesClipboard)
{
    const Annotation copy = duplicateAnnotation(source, offset);
    if (!copy.hasFiniteGeometry()) {
        EditorLogs::editor().debug("Refused to paste an annotation with a non-finite coordinate or size");
        return std::nullopt;
    }
    auto prepared = prepareVideoAnnotation(copy);
    if (!prepared) {
        EditorLogs::editor().debug("Refused to paste an annotation the timeline cannot place");
        return std::nullopt;
    }
    if (project->mediaKind == MediaKind::video) {
        finishVideoAnnotationMotionPreview();
        pauseForVideoAnnotationEditing();
    }
    // A mosaic keeps the timing it was prepared with; other kinds keep their source's entrance, including
    // one this release cannot read.
    if (!std::holds_alternative<Annotation::Mosaic>(prepared->kind) && prepared->videoTiming) {
        if (source.videoTiming) {
            prepared->videoTiming->entrance = source.videoTiming->entrance;
            prepared->videoTiming->unknownRawValues = source.videoTiming->unknownRawValues;
        } else {
            prepared->videoTiming->entrance = *defaultVideoAnnotationEntrance;
        }
    }

    auto before = annotationListState();
    updateProject([&](Project& changed) { changed.annotations.push_back(*prepared); });
    selectAnnotation(prepared->id, std::nullopt);
    if (updatesClipboard)
        setCopiedCanvasItem(CanvasClipboardItem::annotation(*prepared));
    auto after = annotationListState();
    stampUpdatedAt();
    registerAnnotationListUndo(actionName, std::move(before), std::move(after));
    m_objectWillChange.emit();
    return CanvasPasteResult::annotation(prepared->id);
}

// Undo and redo leave the clip and zoom-span selections alone.
CanvasPasteResult EditorViewModel::pasteCopiedMosaicRegion(const Rect& region, const Point& offset)
{
    const auto regionsBefore = *mosaicRegions;
    const auto selectedBefore = selectedAnnotationId.get();
    const auto snapshotBefore = editSnapshot;

    const Rect pasted = shiftedMosaicRegion(region, offset);
    auto regions = regionsBefore;
    regions.push_back(pasted);
    mosaicRegions.set(regions);
    const auto index = static_cast<std::int64_t>(regions.size()) - 1;
    selectedAnnotationId.set(std::nullopt);
    timeline().selectedClipId().set(std::nullopt);
    selectedZoomSpanId.set(std::nullopt);
    editSnapshot.reset();
    setCopiedCanvasItem(CanvasClipboardItem::mosaicRegion(pasted));
    updatePixelatedImage();
    registerUndoRedo(
        mosaicPasteActionName(*mosaicStyle),
        [regionsBefore, selectedBefore, snapshotBefore](EditorViewModel& editor) {
            editor.mosaicRegions.set(regionsBefore);
            editor.selectedAnnotationId.set(selectedBefore);
            editor.editSnapshot = snapshotBefore;
            editor.updatePixelatedImage();
            editor.m_objectWillChange.emit();
        },
        [regions](EditorViewModel& editor) {
            editor.mosaicRegions.set(regions);
            editor.selectedAnnotationId.set(std::nullopt);
            editor.editSnapshot.reset();
            editor.updatePixelatedImage();
            editor.m_objectWillChange.emit();
        });
    m_objectWillChange.emit();
    return CanvasPasteResult::mosaicRegion(index);
}

// The copy is converted to the form the project keeps mosaics in: regions on a screenshot, mosaic
// annotations on a video.
std::optional<CanvasPasteResult> EditorViewModel::pasteCopiedCanvasItem(const Point& offset)
{
    if (!copiedCanvasItem || activeVideoAnnotationTimingEditID)
        return std::nullopt;
    flushPendingAnnotationEdit();
    const bool isScreenshot = project->mediaKind == MediaKind::screenshot;

    if (const auto* copied = std::get_if<CanvasClipboardItem::CopiedMosaicRegion>(&copiedCanvasItem->value)) {
        if (isScreenshot)
            return pasteCopiedMosaicRegion(copied->rect, offset);
        const Rect region = shiftedMosaicRegion(copied->rect, offset);
        const Annotation mosaic {
            .id = Uuid::random(),
            .kind = Annotation::Mosaic { { region.x, region.y }, { region.maxX(), region.maxY() } },
            .color = *m_toolDefaults->arrowColor(),
            .lineWidth = annotationLineWidth(),
            .textBackground = true,
        };
        return pasteCopiedAnnotation(mosaic, { 0, 0 }, mosaicPasteActionName(*mosaicStyle), true);
    }

    const Annotation source = std::get<CanvasClipboardItem::CopiedAnnotation>(copiedCanvasItem->value).annotation;
    if (const auto* mosaic = std::get_if<Annotation::Mosaic>(&source.kind); mosaic && isScreenshot) {
        if (!source.hasFiniteGeometry()) {
            EditorLogs::editor().debug("Refused to paste a mosaic with a non-finite corner");
            return std::nullopt;
        }
        return pasteCopiedMosaicRegion(regionOf(*mosaic), offset);
    }
    return pasteCopiedAnnotation(source, offset, Localizer::shared().localizedString("Paste Annotation"), true);
}

void EditorViewModel::duplicateSelectedCanvasAnnotation(const Point& offset)
{
    if (project->mediaKind == MediaKind::video) {
        auto ids = selectedVideoAnnotationChipMembers();
        if (ids.empty() && selectedAnnotationId.get())
            ids.push_back(**selectedAnnotationId);
        duplicateVideoAnnotations(ids);
        return;
    }
    const auto selected = selectedAnnotation();
    if (!selected)
        return;
    flushPendingAnnotationEdit();
    pasteCopiedAnnotation(*selected, offset, Localizer::shared().localizedString("Duplicate"), false);
}

}
