#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasMosaic.h"

#include <cmath>

namespace kestrovane {

namespace {

double dragDistanceOf(const CanvasDragValue& value) { return std::hypot(value.translation.x, value.translation.y); }

}

void AnnotationCanvasView::installDefaultMosaicRoutines()
{
    if (!m_routines.handleMosaicDragChanged)
        m_routines.handleMosaicDragChanged = [this](const CanvasDragValue& value) { handleMosaicDragChanged(value); };
    if (!m_routines.handleMosaicDragEnded)
        m_routines.handleMosaicDragEnded = [this](const CanvasDragValue& value) { handleMosaicDragEnded(value); };
}

std::optional<std::size_t> AnnotationCanvasView::validSelectedMosaicIndex() const
{
    const std::optional<std::size_t> index = m_state.selectedMosaicIndex;
    return index && *index < m_viewModel->annotations().mosaicRegions()->size() ? index : std::nullopt;
}

void AnnotationCanvasView::handleMosaicDragChanged(const CanvasDragValue& value)
{
    if (m_viewModel->project->mediaKind == MediaKind::video) {
        handleAnnotationDragChanged(value);
        return;
    }
    if (dragDistanceOf(value) < AnnotationCanvasMosaic::dragThreshold)
        return;
    EditorAnnotations& annotations = m_viewModel->annotations();
    const AnnotationCanvasGeometry geometry = annotationGeometry();
    const Point press = value.startLocation;
    if (m_state.mosaicDragMode == MosaicInteraction::none) {
        const std::vector<Rect>& regions = *annotations.mosaicRegions();
        if (const std::optional<std::size_t> selected = validSelectedMosaicIndex()) {
            if (const auto corner = AnnotationCanvasMosaic::findMosaicResizeHandle(regions[*selected], press, geometry)) {
                m_state.mosaicDragMode = *corner;
                m_state.mosaicOriginalRect = regions[*selected];
                m_state.mosaicLastAppliedDragRect = regions[*selected];
                return;
            }
        }
        if (const std::optional<std::size_t> hit = AnnotationCanvasMosaic::hitTestMosaic(regions, press, geometry)) {
            const Rect region = regions[*hit];
            m_state.selectedMosaicIndex = hit;
            annotations.selectAnnotation(std::nullopt, std::nullopt);
            m_state.mosaicDragMode = MosaicInteraction::moving;
            const Point normalised = geometry.normalisedPoint(press);
            m_state.mosaicMoveOffset = { normalised.x - region.minX(), normalised.y - region.minY() };
            m_state.mosaicOriginalRect = region;
            m_state.mosaicLastAppliedDragRect = region;
            return;
        }
        if (m_inputs.creationRegion && !m_inputs.creationRegion->contains(press))
            return;
        m_state.selectedMosaicIndex.reset();
        m_state.mosaicDragMode = MosaicInteraction::creating;
        m_state.mosaicDragStart = press;
        m_state.mosaicLastAppliedDragRect.reset();
    }
    if (m_state.mosaicDragMode == MosaicInteraction::creating) {
        m_state.mosaicDragCurrent = value.location;
        update();
        return;
    }
    const std::optional<std::size_t> selected = validSelectedMosaicIndex();
    if (!selected || !m_state.mosaicOriginalRect)
        return;
    if (const auto rect = AnnotationCanvasMosaic::mosaicDragRect(m_state.mosaicDragMode, value.location, *m_state.mosaicOriginalRect, m_state.mosaicMoveOffset, geometry))
        applyMosaicRegionDuringDrag(*selected, *rect, false);
}

void AnnotationCanvasView::handleMosaicDragEnded(const CanvasDragValue& value)
{
    if (m_viewModel->project->mediaKind == MediaKind::video) {
        handleAnnotationDragEnded(value);
        return;
    }
    EditorAnnotations& annotations = m_viewModel->annotations();
    const AnnotationCanvasGeometry geometry = annotationGeometry();
    const MosaicInteraction mode = m_state.mosaicDragMode;
    const std::optional<std::size_t> selected = validSelectedMosaicIndex();
    if (mode == MosaicInteraction::creating && m_state.mosaicDragStart && m_state.mosaicDragCurrent) {
        const std::optional<std::int64_t> added = annotations.addMosaicRegion(geometry.normalisedRect(*m_state.mosaicDragStart, *m_state.mosaicDragCurrent));
        m_state.selectedMosaicIndex = added ? std::optional(static_cast<std::size_t>(*added)) : std::nullopt;
    } else if (mode != MosaicInteraction::none && mode != MosaicInteraction::creating && m_state.mosaicOriginalRect && selected) {
        const Rect original = *m_state.mosaicOriginalRect;
        if (const auto rect = AnnotationCanvasMosaic::mosaicDragRect(mode, value.location, original, m_state.mosaicMoveOffset, geometry))
            applyMosaicRegionDuringDrag(*selected, *rect, true);
        annotations.commitMosaicMove(static_cast<std::int64_t>(*selected), original);
    } else if (dragDistanceOf(value) < AnnotationCanvasMosaic::dragThreshold) {
        if (const std::optional<std::size_t> hit = AnnotationCanvasMosaic::hitTestMosaic(*annotations.mosaicRegions(), value.startLocation, geometry)) {
            m_state.selectedMosaicIndex = hit;
            annotations.selectAnnotation(std::nullopt, std::nullopt);
        } else {
            m_state.selectedMosaicIndex.reset();
        }
    }
    resetMosaicDrag();
    update();
}

void AnnotationCanvasView::resetMosaicDrag()
{
    m_state.mosaicDragStart.reset();
    m_state.mosaicDragCurrent.reset();
    m_state.mosaicDragMode = MosaicInteraction::none;
    m_state.mosaicMoveOffset = {};
    m_state.mosaicOriginalRect.reset();
    m_state.mosaicLastAppliedDragRect.reset();
}

// Live writes go straight into the list, without undo; the end of the drag files the one step.
void AnnotationCanvasView::applyMosaicRegionDuringDrag(std::size_t index, const Rect& rect, bool force)
{
    PublishedProperty<std::vector<Rect>>& regions = m_viewModel->annotations().mosaicRegions();
    if (index >= regions->size())
        return;
    if (!force && !AnnotationCanvasMosaic::mosaicRectChangedEnough(rect, m_state.mosaicLastAppliedDragRect, m_inputs.contentSize))
        return;
    std::vector<Rect> changed = *regions;
    changed[index] = rect;
    regions.set(std::move(changed));
    m_state.mosaicLastAppliedDragRect = rect;
}

}
