#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorCrop.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasCrop.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasHitTesting.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasMosaic.h"
#include "app/ui/kit/Utilities/CursorStack.h"

namespace kestrovane {

void AnnotationCanvasView::installDefaultCursorRoutines()
{
    if (!m_routines.updateCursor)
        m_routines.updateCursor = [this](Point at) { updateCursor(at); };
    if (!m_routines.clearPushedCursor)
        m_routines.clearPushedCursor = [this] { clearPushedCursor(); };
    if (!m_routines.cursorSink.push || !m_routines.cursorSink.pop)
        m_routines.cursorSink = AnnotationCanvasCursorSink::cursorStack(CursorStack::shared());
}

// The first rule that gives a style wins: the tools with things of their own (a screenshot's mosaic
// regions, recognised text, the crop frame), then a running move or resize, a handle of the visible
// selection, what lies under the point (not while drawing freehand), and last the tool itself.
AnnotationCanvasCursorStyle AnnotationCanvasView::cursorStyle(Point at) const
{
    using Style = AnnotationCanvasCursorStyle;
    const std::optional<DrawTool> tool = *m_viewModel->activeDrawTool;
    const AnnotationCanvasGeometry geometry = annotationGeometry();
    const EditorAnnotations& annotations = m_viewModel->annotations();
    if (isMosaicScreenshot()) {
        const std::vector<Rect>& regions = *annotations.mosaicRegions();
        if (const std::optional<std::size_t> index = validSelectedMosaicIndex())
            if (AnnotationCanvasMosaic::findMosaicResizeHandle(regions[*index], at, geometry))
                return Style::crosshair;
        return AnnotationCanvasMosaic::hitTestMosaic(regions, at, geometry) ? Style::openHand : Style::crosshair;
    }
    if (tool == DrawTool::ocrText)
        return Style::iBeam;
    if (tool == DrawTool::crop) {
        const std::optional<Rect> crop = *m_viewModel->crop().cropRect();
        if (!crop)
            return Style::crosshair;
        const Rect view = geometry.viewRect(*crop);
        // Deeper inside than the grab distance of every corner and edge, the press moves the frame.
        const CropInteraction press = AnnotationCanvasCrop::interactionAt(at, QRectF(view.x, view.y, view.width, view.height));
        return press == CropInteraction::moving ? Style::openHand : Style::crosshair;
    }
    if (m_state.resizeHandle || m_state.movingId)
        return Style::closedHand;
    const std::optional<Uuid> selected = *annotations.selectedAnnotationId();
    const std::vector<Annotation> shown = annotations.annotations();
    if (selected)
        for (const Annotation& annotation : shown)
            if (annotation.id == *selected && AnnotationCanvasHitTesting::findResizeHandle(annotation, geometry, m_inputs.contentSize, at))
                return Style::crosshair;
    if (tool != DrawTool::freehand)
        if (const std::optional<Annotation> hit = AnnotationCanvasHitTesting::firstHit(shown, tool, geometry, m_inputs.contentSize, at))
            return std::holds_alternative<Annotation::Text>(hit->kind) && hit->id == selected ? Style::iBeam : Style::openHand;
    if (!tool || tool == DrawTool::select)
        return Style::arrow;
    return tool == DrawTool::text ? Style::iBeam : Style::crosshair;
}

// The same style again leaves the stack alone; another one takes the held entry back before it
// pushes, so the canvas never holds two.
void AnnotationCanvasView::updateCursor(Point at)
{
    const AnnotationCanvasCursorStyle style = cursorStyle(at);
    if (m_state.pushedCursor && m_state.pushedCursorStyle == style)
        return;
    if (m_state.pushedCursor)
        m_routines.cursorSink.pop();
    m_routines.cursorSink.push(style);
    m_state.pushedCursor = true;
    m_state.pushedCursorStyle = style;
}

void AnnotationCanvasView::clearPushedCursor()
{
    if (m_state.pushedCursor)
        m_routines.cursorSink.pop();
    m_state.pushedCursor = false;
    m_state.pushedCursorStyle.reset();
}

}
