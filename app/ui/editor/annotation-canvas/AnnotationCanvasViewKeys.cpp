#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasHitTesting.h"
#include "app/ui/editor/keys/EditorKeyEvent.h"

#include <cmath>
#include <limits>

namespace kestrovane {

namespace {

bool hasCommandModifiers(const TimelineKeyChord& chord) { return chord.command || chord.option || chord.control; }

bool isKey(const EditorKeyEvent& event, std::uint32_t keyCode) { return event.chord.keyCode == keyCode; }

bool isReturnKey(const EditorKeyEvent& event) { return isKey(event, TimelineKeyMap::returnKey) || isKey(event, TimelineKeyMap::keypadEnterKey); }

bool isDeleteKey(const EditorKeyEvent& event) { return isKey(event, TimelineKeyMap::deleteKey) || isKey(event, TimelineKeyMap::forwardDeleteKey); }

// One press of an arrow, in content units; none for any other key.
std::optional<Point> arrowStep(const EditorKeyEvent& event)
{
    const std::optional<std::uint32_t> code = event.chord.keyCode;
    if (!code)
        return std::nullopt;
    switch (*code) {
    case TimelineKeyMap::leftArrowKey:
        return Point { -1, 0 };
    case TimelineKeyMap::rightArrowKey:
        return Point { 1, 0 };
    case TimelineKeyMap::downArrowKey:
        return Point { 0, 1 };
    case TimelineKeyMap::upArrowKey:
        return Point { 0, -1 };
    default:
        return std::nullopt;
    }
}

// A key the style controls' vocabulary does not hold is none they own.
std::uint16_t annotationControlKeyCode(const EditorKeyEvent& event)
{
    const std::optional<std::uint32_t> code = event.chord.keyCode;
    return code && *code <= std::numeric_limits<std::uint16_t>::max() ? static_cast<std::uint16_t>(*code) : std::numeric_limits<std::uint16_t>::max();
}

bool isPositiveFinite(double value) { return std::isfinite(value) && value > 0; }

}

void AnnotationCanvasView::installDefaultKeyRoutines()
{
    if (!m_routines.handleKeyDownEvent)
        m_routines.handleKeyDownEvent = [this](const EditorKeyEvent& event) { return handleKeyDownEvent(event); };
    if (!m_routines.handleRightClickContextSelection)
        m_routines.handleRightClickContextSelection = [this](QMouseEvent&) { handleRightClickContextSelection(); };
}

bool AnnotationCanvasView::handleKeyDownEvent(const EditorKeyEvent& event)
{
    EditorAnnotations& annotations = m_viewModel->annotations();
    const TimelineKeyChord& chord = event.chord;
    if (m_state.textPos || *m_viewModel->exports().showExportSheet()
        || annotations.annotationControlsOwnKeyboardEvent(annotationControlKeyCode(event), event.timestamp) || event.isTextInputActive())
        return false;
    if (isKey(event, TimelineKeyMap::escapeKey))
        return handleEscapeKey(event.mouseButtons);
    if (annotations.activeVideoAnnotationTimingEditID()) {
        // The running timing edit has these keys; nothing else may change the annotation under it.
        if (isReturnKey(event) || isDeleteKey(event) || arrowStep(event))
            return true;
        if (chord.command && event.characters == "v")
            return true;
    }
    if (isReturnKey(event) && !hasCommandModifiers(chord) && !chord.shift) {
        EditorCrop& crop = m_viewModel->crop();
        if (*m_viewModel->activeDrawTool == DrawTool::crop && crop.cropRect()->has_value()) {
            crop.applyCrop();
            return true;
        }
        if (const std::optional<Annotation> text = selectedTextAnnotation()) {
            startTextEditing(*text);
            return true;
        }
    }
    if (isDeleteKey(event) && !hasCommandModifiers(chord) && handleDeleteKey())
        return true;
    if (handleCanvasClipboardShortcut(event))
        return true;
    if (handleAnnotationNudgeKey(event))
        return true;
    if (hasCommandModifiers(chord))
        return false;
    return handleToolLetter(event);
}

// The selected region, else a video's chip members, else the selected annotation.
bool AnnotationCanvasView::handleDeleteKey()
{
    EditorAnnotations& annotations = m_viewModel->annotations();
    if (const std::optional<std::size_t> index = validSelectedMosaicIndex()) {
        annotations.removeMosaicRegion(static_cast<std::int64_t>(*index));
        m_state.selectedMosaicIndex.reset();
        update();
        return true;
    }
    if (m_viewModel->project->mediaKind == MediaKind::video) {
        if (const std::vector<Uuid> members = annotations.selectedVideoAnnotationChipMembers(); !members.empty()) {
            annotations.deleteVideoAnnotations(members);
            return true;
        }
    }
    if (const std::optional<Uuid> selected = *annotations.selectedAnnotationId()) {
        annotations.removeAnnotation(*selected);
        annotations.selectAnnotation(std::nullopt, std::nullopt);
        return true;
    }
    return false;
}

// Shift does not matter; a letter outside the table, or a key without one, is not the canvas's.
bool AnnotationCanvasView::handleToolLetter(const EditorKeyEvent& event)
{
    if (event.characters.empty())
        return false;
    EditorAnnotations& annotations = m_viewModel->annotations();
    const auto edgeToPlayhead = [&](VideoAnnotationTimingEdge edge) {
        if (!annotations.isVideoAnnotationCanvasEditing())
            return false;
        // Held down, the edge is set once.
        if (!event.chord.isRepeat)
            annotations.setVideoAnnotationTimingEdgeToPlayhead(edge);
        return true;
    };
    // A tool chosen in the middle of a move or resize ends that gesture first, as Escape would: the tool
    // change files what is pending, and a half-done move must not become a step of its own. A shape or
    // stroke being drawn is kept.
    const auto choose = [&](auto&& activate) {
        commitRunningCreation();
        cancelAnnotationMoveOrResize();
        cancelMosaicMoveOrResize();
        activate();
        return true;
    };
    switch (event.characters.front()) {
    case 'v':
        return choose([&] { annotations.activateAnnotationTool(DrawTool::select); });
    case 'c':
        return choose([&] { annotations.activateAnnotationTool(DrawTool::crop); });
    case 'm':
        return choose([&] { annotations.activateMosaicTool(MosaicStyle::pixelate); });
    case 'b':
        return choose([&] { annotations.activateMosaicTool(MosaicStyle::blur); });
    case 'h':
        return choose([&] { annotations.activateAnnotationTool(DrawTool::highlight); });
    case 't':
        return choose([&] { annotations.activateAnnotationTool(DrawTool::text); });
    case 'a':
        return choose([&] { annotations.activateAnnotationTool(DrawTool::arrow); });
    case 'r':
        return choose([&] { annotations.activateAnnotationTool(DrawTool::rectangle); });
    case 'o':
        return choose([&] { annotations.activateAnnotationTool(DrawTool::ellipse); });
    case 'l':
        return choose([&] { annotations.activateAnnotationTool(DrawTool::line); });
    case 'p':
        return choose([&] { annotations.activateAnnotationTool(DrawTool::freehand); });
    case 'n':
        return choose([&] { annotations.activateAnnotationTool(DrawTool::number); });
    case '[':
        return edgeToPlayhead(VideoAnnotationTimingEdge::start);
    case ']':
        return edgeToPlayhead(VideoAnnotationTimingEdge::end);
    default:
        return false;
    }
}

// A move or resize of an annotation puts its start back without a step; the rest of its drag is ignored.
bool AnnotationCanvasView::cancelAnnotationMoveOrResize()
{
    const std::optional<Annotation> original = m_state.resizeOriginal ? m_state.resizeOriginal : m_state.moveOriginal;
    if (!original || (!m_state.resizeHandle && !m_state.movingId))
        return false;
    m_viewModel->annotations().replaceAnnotationSilently(*original);
    m_state.resizeHandle.reset();
    m_state.resizeOriginal.reset();
    m_state.movingId.reset();
    m_state.moveOriginal.reset();
    m_state.pendingMoveHit.reset();
    m_state.isDragCancelledByEscape = true;
    update();
    return true;
}

// The same for a mosaic region's move or resize; a region being drawn goes on.
bool AnnotationCanvasView::cancelMosaicMoveOrResize()
{
    const MosaicInteraction mode = m_state.mosaicDragMode;
    const std::optional<std::size_t> index = validSelectedMosaicIndex();
    if (mode == MosaicInteraction::none || mode == MosaicInteraction::creating || !index || !m_state.mosaicOriginalRect)
        return false;
    EditorAnnotations& annotations = m_viewModel->annotations();
    std::vector<Rect> regions = *annotations.mosaicRegions();
    regions[*index] = *m_state.mosaicOriginalRect;
    annotations.mosaicRegions().set(std::move(regions));
    m_state.mosaicDragMode = MosaicInteraction::none;
    m_state.mosaicOriginalRect.reset();
    m_state.mosaicMoveOffset = {};
    m_state.mosaicLastAppliedDragRect.reset();
    m_state.isDragCancelledByEscape = true;
    update();
    return true;
}

// One level per press, the innermost running thing first: a move or resize, a creation or stroke, a
// region's move or resize (a region being drawn goes on), then the tool's own step back. The cancelled
// drag's remaining changes and its end are ignored, so its release files nothing.
bool AnnotationCanvasView::handleEscapeKey(Qt::MouseButtons held)
{
    EditorAnnotations& annotations = m_viewModel->annotations();
    if (cancelAnnotationMoveOrResize())
        return true;
    if (m_state.dragStart || !m_state.freehandRawPoints.empty()) {
        m_state.dragStart.reset();
        setDragCurrent(std::nullopt);
        m_state.freehandRawPoints.clear();
        m_state.freehandPoints.clear();
        m_state.isDragCancelledByEscape = true;
        update();
        return true;
    }
    if (cancelMosaicMoveOrResize())
        return true;
    const bool isVideo = m_viewModel->project->mediaKind == MediaKind::video;
    if (isVideo && !hasVideoEscapeStep(held))
        return false;
    switch (m_viewModel->activeDrawTool->value_or(DrawTool::select)) {
    case DrawTool::ocrText:
        m_viewModel->activeDrawTool.set(std::nullopt);
        break;
    case DrawTool::crop:
        if (isVideo)
            m_viewModel->crop().cancelCropEditing();
        else
            m_viewModel->activeDrawTool.set(std::nullopt);
        break;
    default:
        m_state.selectedMosaicIndex.reset();
        annotations.stepBackAnnotationEditing();
        break;
    }
    update();
    return true;
}

// Split mode and a held button belong to the timeline, which takes Escape then.
bool AnnotationCanvasView::hasVideoEscapeStep(Qt::MouseButtons held) const
{
    if (m_state.cropDragMode != CropInteraction::none)
        return true;
    if (*m_viewModel->timeline().isSplitModeEnabled())
        return false;
    if (held != Qt::NoButton)
        return false;
    if (m_viewModel->activeDrawTool->has_value())
        return true;
    if (m_viewModel->annotations().hasVideoAnnotationSelection())
        return true;
    return m_state.selectedMosaicIndex.has_value();
}

// A content without a finite extent gives no step: the key is left alone rather than a position that
// is not a number written.
bool AnnotationCanvasView::handleAnnotationNudgeKey(const EditorKeyEvent& event)
{
    const TimelineKeyChord& chord = event.chord;
    EditorAnnotations& annotations = m_viewModel->annotations();
    const std::optional<Uuid> selected = *annotations.selectedAnnotationId();
    if (hasCommandModifiers(chord) || !selected)
        return false;
    std::optional<Annotation> original;
    for (const Annotation& shown : annotations.annotations())
        if (shown.id == *selected)
            original = shown;
    const std::optional<Point> step = arrowStep(event);
    if (!original || !step)
        return false;
    const Size content = m_inputs.contentSize;
    if (!isPositiveFinite(content.width) || !isPositiveFinite(content.height))
        return false;
    const double units = chord.shift ? 10 : 1;
    const Annotation moved = AnnotationCanvasHitTesting::applyDelta(*original, step->x * units / content.width, step->y * units / content.height);
    if (!moved.hasFiniteGeometry())
        return false;
    annotations.replaceAnnotationSilently(moved);
    annotations.commitAnnotationMove(original->id, *original);
    return true;
}

// Under the tools that pick their own things (crop, recognised text, a screenshot's mosaic regions)
// the right click selects nothing; on empty canvas the selection stays.
void AnnotationCanvasView::handleRightClickContextSelection()
{
    const std::optional<DrawTool> tool = *m_viewModel->activeDrawTool;
    if (tool == DrawTool::crop || tool == DrawTool::ocrText || isMosaicScreenshot() || !m_state.hoverPoint)
        return;
    if (const std::optional<Annotation> hit = firstHit(*m_state.hoverPoint)) {
        selectHit(*hit);
        update();
    }
}

}
