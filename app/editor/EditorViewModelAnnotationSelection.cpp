#include "app/editor/EditorViewModel.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/core/EditorLogs.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane {

namespace {

// A burst of live changes (dragging a size control, trying colours) becomes one step this long after
// the last change.
constexpr double editCommitDelaySeconds = 0.8;

template<typename Annotations>
auto* annotationWithID(Annotations& annotations, const Uuid& id)
{
    const auto found = std::ranges::find(annotations, id, &Annotation::id);
    return found == annotations.end() ? nullptr : &*found;
}

}

std::optional<Annotation> EditorViewModel::selectedAnnotation() const
{
    if (!selectedAnnotationId.get())
        return std::nullopt;
    const auto* annotation = annotationWithID(project->annotations, **selectedAnnotationId);
    return annotation ? std::optional(*annotation) : std::nullopt;
}

DrawTool EditorViewModel::drawTool(const Annotation& annotation) { return drawToolFor(annotation.kind); }

// The previous selection's edit is committed before the selection moves, so each annotation's edit
// becomes a step of its own. Re-selecting the same annotation with nothing pending only takes its
// current value as the new baseline: after a move committed by the drag, the next style edit measures
// from the moved position.
void EditorViewModel::selectAnnotation(std::optional<Uuid> id, std::optional<AnnotationSelectionOrigin> origin)
{
    if (id && !annotationWithID(project->annotations, *id))
        id.reset();
    const bool hadScheduledCommit = editCommitWorkItem.has_value();
    if (editCommitWorkItem) {
        editCommitWorkItem->cancel();
        editCommitWorkItem.reset();
    }
    const auto previous = selectedAnnotationId.get();
    if (previous && (previous != id || hadScheduledCommit))
        commitSelectionEdit(*previous);

    selectedAnnotationId.set(id);
    if (id && origin)
        selectedAnnotationOrigin.set(*origin);
    if (!selectedVideoAnnotationChipMemberIDs->empty())
        selectedVideoAnnotationChipMemberIDs.set({});
    if (id) {
        if (timeline().selectedClipId().get())
            timeline().selectedClipId().set(std::nullopt);
        if (m_zoom->selectedZoomSpanId().get())
            m_zoom->selectedZoomSpanId().set(std::nullopt);
    }
    editSnapshot = selectedAnnotation();
    if (!editSnapshot)
        return;
    if (activeDrawTool.get() != DrawTool::select && activeDrawTool.get() != drawTool(*editSnapshot))
        activeDrawTool.set(DrawTool::select);
}

// A caller's arithmetic on a zero-size view can produce NaN or infinity; stored, it would make every
// later save and draft of the project fail to encode, so such a value is refused here.
void EditorViewModel::replaceAnnotationSilently(const Annotation& annotation)
{
    const auto* stored = annotationWithID(project->annotations, annotation.id);
    if (!stored || *stored == annotation)
        return;
    if (!annotation.hasFiniteGeometry()) {
        EditorLogs::editor().debug("Refused an annotation edit with a non-finite coordinate or size");
        return;
    }
    updateProject([&](Project& changed) { *annotationWithID(changed.annotations, annotation.id) = annotation; });
}

// The timer must not keep a closed editor alive. The identifier is taken now: a later change of the
// selection cancels this commit and commits on its own.
void EditorViewModel::scheduleEditCommit()
{
    if (editCommitWorkItem)
        editCommitWorkItem->cancel();
    const auto selected = selectedAnnotationId.get();
    if (!selected)
        return;
    editCommitWorkItem = m_services.mainExecutor->postAfter(editCommitDelaySeconds,
        [weakEditor = weak_from_this(), annotationID = *selected] {
            const auto editor = weakEditor.lock();
            if (!editor)
                return;
            editor->commitSelectionEdit(annotationID);
            editor->editCommitWorkItem.reset();
        });
}

// Live edits are already in the project; committing files them as one step measured from the edit
// snapshot. An edit that ended where it began files nothing and keeps the baseline, so the next commit
// still measures from it. A snapshot of another annotation is no baseline for this one.
void EditorViewModel::commitSelectionEdit(const Uuid& annotationID)
{
    if (!editSnapshot || editSnapshot->id != annotationID)
        return;
    const auto* current = annotationWithID(project->annotations, annotationID);
    if (!current) {
        editSnapshot.reset();
        return;
    }
    if (*current == *editSnapshot)
        return;
    const Annotation before = *editSnapshot;
    const Annotation after = *current;
    registerUndoRedo(
        Localizer::shared().localizedString("Edit Annotation"),
        [before](EditorViewModel& editor) { editor.replaceAnnotationsFromUndo({ before }); },
        [after](EditorViewModel& editor) { editor.replaceAnnotationsFromUndo({ after }); });
    stampUpdatedAt();
    editSnapshot = after;
}

// The selection is left alone: the undo and redo entry points resynchronise it afterwards.
void EditorViewModel::replaceAnnotationsFromUndo(const std::vector<Annotation>& stored)
{
    const auto isListed = [&](const Annotation& annotation) { return annotationWithID(stored, annotation.id) != nullptr; };
    if (std::ranges::none_of(project->annotations, isListed))
        return;
    updateProject([&](Project& changed) {
        for (auto& annotation : changed.annotations) {
            if (const auto* replacement = annotationWithID(stored, annotation.id))
                annotation = *replacement;
        }
    });
    stampUpdatedAt();
    m_objectWillChange.emit();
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

// Setting the identifier runs its observer, which does the rest of a cleared selection.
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

VideoAnnotationSelection EditorViewModel::videoAnnotationSelection() const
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

}
