#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/editor/timeline/EditorTimelineModel.h"

namespace kestrovane {

// A clip, a zoom span and a chip selection exclude each other; a zoom span also takes the place of the
// single annotation selection.
void EditorViewModel::selectedClipIdDidChange()
{
    const auto selected = timeline().selectedClipId().get();
    m_annotations->clearVideoAnnotationChipSelectionOnSelection(selected);
}

void EditorViewModel::selectedZoomSpanIdDidChange()
{
    const auto selected = m_zoom->selectedZoomSpanId().get();
    m_annotations->clearVideoAnnotationChipSelectionOnSelection(selected);
    m_annotations->clearAnnotationSelectionOnZoomSpanSelection(selected);
}

}
