#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/look/EditorCrop.h"

namespace kestrovane {

void EditorViewModel::toggleVideoAnnotationMode()
{
    if (project->mediaKind != MediaKind::video)
        return;
    if (isVideoAnnotationModeActive())
        finishAnnotationEditing();
    else
        activateVideoAnnotationTool(DrawTool::arrow);
}

// Drawing starts on a paused frame with nothing else selected.
void EditorViewModel::activateVideoAnnotationTool(DrawTool tool)
{
    if (project->mediaKind != MediaKind::video)
        return;
    finishVideoAnnotationTextInput();
    m_annotations->finishVideoAnnotationMotionPreview();
    if (*isPlaying)
        togglePlayPause();
    if (activeDrawTool.get() == DrawTool::crop)
        m_crop->cancelCropEditing();
    timeline().isSplitModeEnabled().set(false);
    selectAnnotation(std::nullopt, std::nullopt);
    timeline().selectedClipId().set(std::nullopt);
    m_zoom->selectedZoomSpanId().set(std::nullopt);
    activeDrawTool.set(tool);
    if (isShapeTool(tool))
        lastShapeTool = tool;
}

bool EditorViewModel::isVideoAnnotationLaneVisible() const
{
    if (project->mediaKind == MediaKind::screenshot)
        return false;
    if (isVideoAnnotationCanvasEditing())
        return true;
    const auto& layout = m_annotations->videoAnnotationChipLayout();
    return !layout.chips.empty() || !layout.hiddenChips.empty();
}

}
