#include "app/editor/EditorViewModel.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/editor/timeline/EditorTimelineModel.h"

namespace kestrovane {

// A clip, a zoom span and a chip selection exclude each other; a zoom span also takes the place of the
// single annotation selection.
void EditorViewModel::selectedClipIdDidChange()
{
    const auto selected = timeline().selectedClipId().get();
    clearVideoAnnotationChipSelectionOnSelection(selected);
}

void EditorViewModel::selectedZoomSpanIdDidChange()
{
    const auto selected = m_zoom->selectedZoomSpanId().get();
    clearVideoAnnotationChipSelectionOnSelection(selected);
    clearAnnotationSelectionOnZoomSpanSelection(selected);
}

void EditorViewModel::selectedVideoAnnotationChipMemberIDsDidChange()
{
    if (selectedVideoAnnotationChipMemberIDs->empty())
        return;
    if (m_zoom->selectedZoomSpanId().get())
        m_zoom->selectedZoomSpanId().set(std::nullopt);
    if (timeline().selectedClipId().get())
        timeline().selectedClipId().set(std::nullopt);
}

void EditorViewModel::clearVideoAnnotationChipSelectionOnSelection(const std::optional<Uuid>& selected)
{
    if (!selected || selectedVideoAnnotationChipMemberIDs->empty())
        return;
    selectedVideoAnnotationChipMemberIDs.set({});
}

void EditorViewModel::clearAnnotationSelectionOnZoomSpanSelection(const std::optional<Uuid>& zoomSpanID)
{
    if (!zoomSpanID || !selectedAnnotationId.get())
        return;
    selectAnnotation(std::nullopt, std::nullopt);
}

void EditorViewModel::annotationSelectionDidChange(const std::optional<Uuid>& previous)
{
    if (selectedAnnotationId.get() == previous)
        return;
    selectedAnnotationOrigin.set(AnnotationSelectionOrigin::placed);
    if (selectedAnnotationId.get()) {
        if (!selectedVideoAnnotationChipMemberIDs->empty())
            selectedVideoAnnotationChipMemberIDs.set({});
        if (m_zoom->selectedZoomSpanId().get())
            m_zoom->selectedZoomSpanId().set(std::nullopt);
        if (timeline().selectedClipId().get())
            timeline().selectedClipId().set(std::nullopt);
    }

    // A drawing tool gives way to selection when the selected annotation is of another kind; the
    // selection, crop and text tools stay whatever is selected.
    const auto tool = activeDrawTool.get();
    if (!tool || *tool == DrawTool::select || *tool == DrawTool::crop || *tool == DrawTool::ocrText)
        return;
    const auto annotation = selectedAnnotation();
    if (annotation && drawToolFor(annotation->kind) != *tool)
        activeDrawTool.set(DrawTool::select);
}

void EditorViewModel::finishVideoAnnotationTextInput()
{
    if (project->mediaKind == MediaKind::video)
        finishAnnotationTextInput();
}

}
