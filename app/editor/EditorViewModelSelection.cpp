#include "app/editor/EditorViewModel.h"

#include <algorithm>

namespace kestrovane {

namespace {

const Annotation* annotationWithID(const Project& project, const Uuid& id)
{
    const auto found = std::find_if(project.annotations.begin(), project.annotations.end(),
        [&](const Annotation& annotation) { return annotation.id == id; });
    return found == project.annotations.end() ? nullptr : &*found;
}

}

std::optional<Annotation> EditorViewModel::selectedAnnotation() const
{
    if (!selectedAnnotationId.get())
        return std::nullopt;
    const auto* annotation = annotationWithID(*project, **selectedAnnotationId);
    return annotation ? std::optional(*annotation) : std::nullopt;
}

// A clip, a zoom span and a chip selection exclude each other; a zoom span also takes the place of the
// single annotation selection.
void EditorViewModel::selectedClipIdDidChange()
{
    const auto selected = selectedClipId.get();
    clearVideoAnnotationChipSelectionOnSelection(selected);
}

void EditorViewModel::selectedZoomSpanIdDidChange()
{
    const auto selected = selectedZoomSpanId.get();
    clearVideoAnnotationChipSelectionOnSelection(selected);
    clearAnnotationSelectionOnZoomSpanSelection(selected);
}

void EditorViewModel::selectedVideoAnnotationChipMemberIDsDidChange()
{
    if (selectedVideoAnnotationChipMemberIDs->empty())
        return;
    if (selectedZoomSpanId.get())
        selectedZoomSpanId.set(std::nullopt);
    if (selectedClipId.get())
        selectedClipId.set(std::nullopt);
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
        if (selectedZoomSpanId.get())
            selectedZoomSpanId.set(std::nullopt);
        if (selectedClipId.get())
            selectedClipId.set(std::nullopt);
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

void EditorViewModel::selectAnnotation(std::optional<Uuid> id, std::optional<AnnotationSelectionOrigin> origin)
{
    if (id && !annotationWithID(*project, *id))
        id.reset();
    const bool hadDeferredCommit = editCommitWorkItem.has_value();
    if (editCommitWorkItem) {
        editCommitWorkItem->cancel();
        editCommitWorkItem.reset();
    }
    const auto previous = selectedAnnotationId.get();
    if (previous && (previous != id || hadDeferredCommit))
        commitSelectionEdit(*previous);

    selectedAnnotationId.set(id);
    if (id && origin)
        selectedAnnotationOrigin.set(*origin);
    if (!selectedVideoAnnotationChipMemberIDs->empty())
        selectedVideoAnnotationChipMemberIDs.set({});
    if (!id) {
        editSnapshot.reset();
        return;
    }
    if (selectedClipId.get())
        selectedClipId.set(std::nullopt);
    if (selectedZoomSpanId.get())
        selectedZoomSpanId.set(std::nullopt);
    editSnapshot = selectedAnnotation();
    const DrawTool kindTool = drawToolFor(editSnapshot->kind);
    if (activeDrawTool.get() != DrawTool::select && activeDrawTool.get() != kindTool)
        activeDrawTool.set(DrawTool::select);
}

void EditorViewModel::syncEditSnapshotToSelection()
{
    if (!selectedAnnotationId.get()) {
        editSnapshot.reset();
        return;
    }
    editSnapshot = selectedAnnotation();
    if (!editSnapshot)
        selectedAnnotationId.set(std::nullopt);
}

void EditorViewModel::flushPendingAnnotationEdit()
{
    if (!editCommitWorkItem)
        return;
    editCommitWorkItem->cancel();
    editCommitWorkItem.reset();
    if (const auto selected = selectedAnnotationId.get())
        commitSelectionEdit(*selected);
}

void EditorViewModel::finishAnnotationTextInput()
{
    if (!commitAnnotationTextInput)
        return;
    // The canvas may uninstall the operation while it runs.
    const auto commit = commitAnnotationTextInput;
    commit();
}

void EditorViewModel::finishVideoAnnotationTextInput()
{
    if (project->mediaKind == MediaKind::video)
        finishAnnotationTextInput();
}

// An annotation edit is applied to the project as it happens; committing it makes the annotation as it
// now stands the state the next edit starts from.
void EditorViewModel::commitSelectionEdit(const Uuid& annotationID)
{
    if (!editSnapshot || editSnapshot->id != annotationID)
        return;
    if (const auto* current = annotationWithID(*project, annotationID))
        editSnapshot = *current;
}

}
