#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"

namespace kestrovane {

// The video preview redraws on every write, so the loupe is written only when it appears, goes away
// or changes its geometry; its identifier and look do not count.
void AnnotationCanvasView::syncVideoLoupeDragPreview()
{
    if (m_inputs.layerMode == AnnotationCanvasLayerMode::committedAnnotations || m_viewModel->project->mediaKind != MediaKind::video)
        return;
    std::optional<Annotation> preview;
    if (*m_viewModel->activeDrawTool == DrawTool::loupe && m_state.dragStart && m_state.dragCurrent && m_routines.shiftConstrained
        && m_routines.makeDrawAnnotation)
        preview = m_routines.makeDrawAnnotation(*m_state.dragStart, m_routines.shiftConstrained(*m_state.dragStart, *m_state.dragCurrent));
    auto& published = m_viewModel->annotations().videoLoupeDragPreview();
    const std::optional<Annotation>& current = *published;
    if (!preview && !current)
        return;
    if (preview && current && preview->kind == current->kind)
        return;
    published.set(std::move(preview));
}

}
