#include "app/editor/EditorViewModel.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

void EditorViewModel::settleVideoAnnotationEditing()
{
    finishVideoAnnotationTextInput();
    flushPendingAnnotationEdit();
    finishVideoAnnotationMotionPreview();
}

std::optional<EditorViewModel::VideoAnnotationChange> EditorViewModel::changeListedVideoAnnotations(const std::vector<Uuid>& ids,
    const std::function<bool(const Annotation&)>& takes, const std::function<void(Annotation&)>& change)
{
    const std::unordered_set<Uuid> listed(ids.begin(), ids.end());
    VideoAnnotationChange result;
    auto annotations = project->annotations;
    for (auto& annotation : annotations) {
        if (!listed.contains(annotation.id) || !takes(annotation))
            continue;
        result.before.push_back(annotation);
        change(annotation);
        result.after.push_back(annotation);
    }
    if (result.after.empty())
        return std::nullopt;
    updateProject([&](Project& changed) { changed.annotations = std::move(annotations); });
    return result;
}

EditorViewModel::VideoAnnotationSelection EditorViewModel::videoAnnotationSelection() const
{
    return { *selectedAnnotationId, *selectedVideoAnnotationChipMemberIDs };
}

// The single selection goes first: its observer clears the chip selection, which is then set as kept.
// Undo and redo restore the selection as it was; they neither pause nor move the playhead. A later
// edit of the restored selection is measured from the annotation as it now stands.
void EditorViewModel::restoreVideoAnnotationSelection(const VideoAnnotationSelection& selection)
{
    selectedAnnotationId.set(selection.annotationID);
    selectedVideoAnnotationChipMemberIDs.set(selection.chipMemberIDs);
    syncEditSnapshotToSelection();
    stampUpdatedAt();
    m_objectWillChange.emit();
}

void EditorViewModel::registerVideoAnnotationEdit(const std::string& actionName, std::vector<Annotation> old, std::vector<Annotation> now)
{
    registerVideoAnnotationEdit(
        actionName, [old = std::move(old)] { return old; }, [now = std::move(now)] { return now; });
}

// The lists are read when the step runs, so a step that keeps growing after it was filed redoes its latest state.
void EditorViewModel::registerVideoAnnotationEdit(const std::string& actionName, std::function<std::vector<Annotation>()> undoing,
    std::function<std::vector<Annotation>()> redoing)
{
    registerUndoRedo(
        Localizer::shared().localizedString(actionName),
        [undoing = std::move(undoing)](EditorViewModel& editor) { editor.replaceAnnotationsFromUndo(undoing()); },
        [redoing = std::move(redoing)](EditorViewModel& editor) { editor.replaceAnnotationsFromUndo(redoing()); });
}

}
