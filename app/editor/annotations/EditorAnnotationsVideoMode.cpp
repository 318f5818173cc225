#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorCore.h"

namespace kestrovane {

void EditorAnnotations::toggleVideoAnnotationMode()
{
    if (m_core.project->mediaKind != MediaKind::video)
        return;
    if (isVideoAnnotationModeActive())
        finishAnnotationEditing();
    else
        activateVideoAnnotationTool(DrawTool::arrow);
}

// Drawing starts on a paused frame with nothing else selected.
void EditorAnnotations::activateVideoAnnotationTool(DrawTool tool)
{
    if (m_core.project->mediaKind != MediaKind::video)
        return;
    finishVideoAnnotationTextInput();
    finishVideoAnnotationMotionPreview();
    if (m_host.isPlaying())
        m_host.togglePlayPause();
    if (m_host.activeDrawTool() == DrawTool::crop)
        m_host.cancelCropEditing();
    m_host.leaveSplitMode();
    selectAnnotation(std::nullopt, std::nullopt);
    m_host.clearClipSelection();
    m_host.clearZoomSpanSelection();
    // The tool's own change observer remembers a shape tool as the last one.
    m_host.setActiveDrawTool(tool);
}

bool EditorAnnotations::isVideoAnnotationLaneVisible() const
{
    if (m_core.project->mediaKind == MediaKind::screenshot)
        return false;
    if (isVideoAnnotationCanvasEditing())
        return true;
    const auto& layout = videoAnnotationChipLayout();
    return !layout.chips.empty() || !layout.hiddenChips.empty();
}

}
