#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/editor/screenshot/ScreenshotTextRecognition.h"

namespace kestrovane {

void AnnotationCanvasView::installDefaultReactionRoutines()
{
    if (!m_routines.toolChangeCleanUp)
        m_routines.toolChangeCleanUp = [this] { resetInteractionForTool(*m_viewModel->activeDrawTool); };
}

// A published change arrives before it is stored, and what the tool's reaction calls reads the tool in
// hand (the cursor) or may put it down again (text recognition without an image); the edit request's
// handler consumes the request by writing it back. Both therefore run on the next turn, once for all
// the changes of this one, and only for a value that differs from the one they last saw.
void AnnotationCanvasView::scheduleSettledReactions()
{
    if (m_settledReactionsPending)
        return;
    m_settledReactionsPending = true;
    m_settledReactions = m_executor.postAfter(0, [this] {
        m_settledReactionsPending = false;
        runSettledReactions();
    });
}

void AnnotationCanvasView::runSettledReactions()
{
    const std::optional<DrawTool> tool = *m_viewModel->activeDrawTool;
    if (tool != m_lastTool) {
        m_lastTool = tool;
        if (m_routines.toolChangeCleanUp)
            m_routines.toolChangeCleanUp();
        updateConstraintBadge();
    }
    const std::optional<Uuid> request = *m_viewModel->annotations().videoAnnotationTextEditRequest();
    if (request != m_lastTextEditRequest) {
        m_lastTextEditRequest = request;
        if (m_routines.handleTextEditRequest)
            m_routines.handleTextEditRequest(request);
    }
}

// As Escape does: the values the gesture began with go back without undo, and the rest of the gesture
// is ignored, so a move cannot go on under the new tool and add its translation twice.
bool AnnotationCanvasView::restoreRunningEditSilently()
{
    EditorAnnotations& annotations = m_viewModel->annotations();
    bool restored = false;
    if (m_state.resizeHandle && m_state.resizeOriginal) {
        annotations.replaceAnnotationSilently(*m_state.resizeOriginal);
        restored = true;
    } else if (m_state.movingId && m_state.moveOriginal) {
        annotations.replaceAnnotationSilently(*m_state.moveOriginal);
        restored = true;
    }
    const MosaicInteraction mosaic = m_state.mosaicDragMode;
    if (mosaic != MosaicInteraction::none && mosaic != MosaicInteraction::creating && m_state.mosaicOriginalRect) {
        if (const std::optional<std::size_t> index = validSelectedMosaicIndex())
            applyMosaicRegionDuringDrag(*index, *m_state.mosaicOriginalRect, true);
        restored = true;
    }
    if (restored)
        m_state.isDragCancelledByEscape = true;
    return restored;
}

void AnnotationCanvasView::resetInteractionForTool(std::optional<DrawTool> tool)
{
    if (!takesInput())
        return;
    if (m_routines.commitTextIfNeeded)
        m_routines.commitTextIfNeeded();
    restoreRunningEditSilently();

    AnnotationCanvasState& state = m_state;
    state.dragStart.reset();
    state.dragCurrent.reset();
    state.freehandRawPoints.clear();
    state.freehandPoints.clear();
    resetMosaicDrag();
    state.selectedMosaicIndex.reset();
    state.textRecognitionDragStart.reset();
    state.textRecognitionDragCurrent.reset();
    state.textRecognitionDragAnchorCaret.reset();
    state.cropDragMode = CropInteraction::none;
    state.resizeHandle.reset();
    state.resizeOriginal.reset();
    state.movingId.reset();
    state.moveOriginal.reset();
    state.pendingMoveHit.reset();

    EditorCrop& crop = m_viewModel->crop();
    if (tool == DrawTool::crop) {
        if (!crop.cropRect()->has_value())
            crop.cropRect().set(Rect::unit());
    } else if (crop.cropRect()->has_value()) {
        crop.cropRect().set(std::nullopt);
        crop.cropAspectRatio().set(std::nullopt);
    }

    ScreenshotTextRecognition& recognition = m_viewModel->screenshot().textRecognition();
    if (tool == DrawTool::ocrText) {
        m_viewModel->annotations().selectAnnotation(std::nullopt, std::nullopt);
        recognition.prepareTextRecognitionMode();
    } else {
        recognition.recognizedTextSelectionRange().set(std::nullopt);
        recognition.recognizedTextSelectedFragmentIDs().set({});
    }
    refreshCursor();
    update();
}

}
