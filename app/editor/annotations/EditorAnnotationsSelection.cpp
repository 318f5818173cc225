#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorCore.h"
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

std::optional<Annotation> EditorAnnotations::selectedAnnotation() const
{
    if (!m_selectedAnnotationId.get())
        return std::nullopt;
    const auto* annotation = annotationWithID(m_core.project->annotations, **m_selectedAnnotationId);
    return annotation ? std::optional(*annotation) : std::nullopt;
}

DrawTool EditorAnnotations::drawTool(const Annotation& annotation) { return drawToolFor(annotation.kind); }

// The previous selection's edit is committed before the selection moves, so each annotation's edit
// becomes a step of its own. Re-selecting the same annotation with nothing pending only takes its
// current value as the new baseline: after a move committed by the drag, the next style edit measures
// from the moved position.
void EditorAnnotations::selectAnnotation(std::optional<Uuid> id, std::optional<AnnotationSelectionOrigin> origin)
{
    if (id && !annotationWithID(m_core.project->annotations, *id))
        id.reset();
    const bool hadScheduledCommit = m_editCommitWorkItem.has_value();
    if (m_editCommitWorkItem) {
        m_editCommitWorkItem->cancel();
        m_editCommitWorkItem.reset();
    }
    const auto previous = m_selectedAnnotationId.get();
    if (previous && (previous != id || hadScheduledCommit))
        commitSelectionEdit(*previous);

    m_selectedAnnotationId.set(id);
    if (id && origin)
        m_selectedAnnotationOrigin.set(*origin);
    if (!m_selectedVideoAnnotationChipMemberIDs->empty())
        m_selectedVideoAnnotationChipMemberIDs.set({});
    if (id) {
        if (m_host.hasClipSelection())
            m_host.clearClipSelection();
        if (m_host.hasZoomSpanSelection())
            m_host.clearZoomSpanSelection();
    }
    m_editSnapshot = selectedAnnotation();
    if (!m_editSnapshot)
        return;
    if (m_host.activeDrawTool() != DrawTool::select && m_host.activeDrawTool() != drawTool(*m_editSnapshot))
        m_host.setActiveDrawTool(DrawTool::select);
}

// A clip, a zoom span and a chip selection exclude each other; a zoom span also takes the place of the
// single annotation selection.
void EditorAnnotations::clearVideoAnnotationChipSelectionOnSelection(const std::optional<Uuid>& selected)
{
    if (!selected || m_selectedVideoAnnotationChipMemberIDs->empty())
        return;
    m_selectedVideoAnnotationChipMemberIDs.set({});
}

void EditorAnnotations::clearAnnotationSelectionOnZoomSpanSelection(const std::optional<Uuid>& zoomSpanID)
{
    if (!zoomSpanID || !m_selectedAnnotationId.get())
        return;
    selectAnnotation(std::nullopt, std::nullopt);
}

void EditorAnnotations::selectedVideoAnnotationChipMemberIDsDidChange()
{
    if (m_selectedVideoAnnotationChipMemberIDs->empty())
        return;
    if (m_host.hasZoomSpanSelection())
        m_host.clearZoomSpanSelection();
    if (m_host.hasClipSelection())
        m_host.clearClipSelection();
}

void EditorAnnotations::annotationSelectionDidChange(const std::optional<Uuid>& previous)
{
    if (m_selectedAnnotationId.get() == previous)
        return;
    m_selectedAnnotationOrigin.set(AnnotationSelectionOrigin::placed);
    if (m_selectedAnnotationId.get()) {
        if (!m_selectedVideoAnnotationChipMemberIDs->empty())
            m_selectedVideoAnnotationChipMemberIDs.set({});
        if (m_host.hasZoomSpanSelection())
            m_host.clearZoomSpanSelection();
        if (m_host.hasClipSelection())
            m_host.clearClipSelection();
    }

    // A drawing tool gives way to selection when the selected annotation is of another kind; the
    // selection, crop and text tools stay whatever is selected.
    const auto tool = m_host.activeDrawTool();
    if (!tool || *tool == DrawTool::select || *tool == DrawTool::crop || *tool == DrawTool::ocrText)
        return;
    const auto annotation = selectedAnnotation();
    if (annotation && drawToolFor(annotation->kind) != *tool)
        m_host.setActiveDrawTool(DrawTool::select);
}

// A caller's arithmetic on a zero-size view can produce NaN or infinity; stored, it would make every
// later save and draft of the project fail to encode, so such a value is refused here.
void EditorAnnotations::replaceAnnotationSilently(const Annotation& annotation)
{
    const auto* stored = annotationWithID(m_core.project->annotations, annotation.id);
    if (!stored || *stored == annotation)
        return;
    if (!annotation.hasFiniteGeometry()) {
        EditorLogs::editor().debug("Refused an annotation edit with a non-finite coordinate or size");
        return;
    }
    m_core.updateProject([&](Project& changed) { *annotationWithID(changed.annotations, annotation.id) = annotation; });
}

// The timer must not keep a closed editor alive. The identifier is taken now: a later change of the
// selection cancels this commit and commits on its own.
void EditorAnnotations::scheduleEditCommit()
{
    if (m_editCommitWorkItem)
        m_editCommitWorkItem->cancel();
    const auto selected = m_selectedAnnotationId.get();
    if (!selected)
        return;
    m_editCommitWorkItem = m_core.mainExecutor().postAfter(editCommitDelaySeconds,
        [weakAnnotations = m_core.weakReference(*this), annotationID = *selected] {
            const auto annotations = weakAnnotations.lock();
            if (!annotations)
                return;
            annotations->commitSelectionEdit(annotationID);
            annotations->m_editCommitWorkItem.reset();
        });
}

// Live edits are already in the project; committing files them as one step measured from the edit
// snapshot. An edit that ended where it began files nothing and keeps the baseline, so the next commit
// still measures from it. A snapshot of another annotation is no baseline for this one.
void EditorAnnotations::commitSelectionEdit(const Uuid& annotationID)
{
    if (!m_editSnapshot || m_editSnapshot->id != annotationID)
        return;
    const auto* current = annotationWithID(m_core.project->annotations, annotationID);
    if (!current) {
        m_editSnapshot.reset();
        return;
    }
    if (*current == *m_editSnapshot)
        return;
    const Annotation before = *m_editSnapshot;
    const Annotation after = *current;
    m_core.registerUndoRedo(
        Localizer::shared().localizedString("Edit Annotation"), [this, before] { replaceAnnotationsFromUndo({ before }); },
        [this, after] { replaceAnnotationsFromUndo({ after }); });
    m_core.stampUpdatedAt();
    m_editSnapshot = after;
}

// The selection is left alone: the undo and redo entry points resynchronise it afterwards.
void EditorAnnotations::replaceAnnotationsFromUndo(const std::vector<Annotation>& stored)
{
    const auto isListed = [&](const Annotation& annotation) { return annotationWithID(stored, annotation.id) != nullptr; };
    if (std::ranges::none_of(m_core.project->annotations, isListed))
        return;
    m_core.updateProject([&](Project& changed) {
        for (auto& annotation : changed.annotations) {
            if (const auto* replacement = annotationWithID(stored, annotation.id))
                annotation = *replacement;
        }
    });
    m_core.stampUpdatedAt();
    m_core.objectWillChange().emit();
}

void EditorAnnotations::flushPendingAnnotationEdit()
{
    if (!m_editCommitWorkItem)
        return;
    m_editCommitWorkItem->cancel();
    m_editCommitWorkItem.reset();
    if (const auto selected = m_selectedAnnotationId.get())
        commitSelectionEdit(*selected);
}

// Setting the identifier runs its observer, which does the rest of a cleared selection.
void EditorAnnotations::syncEditSnapshotToSelection()
{
    if (!m_selectedAnnotationId.get()) {
        m_editSnapshot.reset();
        return;
    }
    m_editSnapshot = selectedAnnotation();
    if (!m_editSnapshot)
        m_selectedAnnotationId.set(std::nullopt);
}

VideoAnnotationSelection EditorAnnotations::videoAnnotationSelection() const
{
    return { *m_selectedAnnotationId, *m_selectedVideoAnnotationChipMemberIDs };
}

// The single selection goes first: its observer clears the chip selection, which is then set as kept.
// Undo and redo restore the selection as it was; they neither pause nor move the playhead. A later
// edit of the restored selection is measured from the annotation as it now stands.
void EditorAnnotations::restoreVideoAnnotationSelection(const VideoAnnotationSelection& selection)
{
    m_selectedAnnotationId.set(selection.annotationID);
    m_selectedVideoAnnotationChipMemberIDs.set(selection.chipMemberIDs);
    syncEditSnapshotToSelection();
    m_core.stampUpdatedAt();
    m_core.objectWillChange().emit();
}

void EditorAnnotations::restoreAnnotationSelection(std::optional<Uuid> selected, std::optional<Annotation> editSnapshot)
{
    m_selectedAnnotationId.set(selected);
    m_editSnapshot = std::move(editSnapshot);
}

void EditorAnnotations::clearSelectionsForMosaicRegion()
{
    m_selectedAnnotationId.set(std::nullopt);
    m_host.clearClipSelection();
    m_host.clearZoomSpanSelection();
    m_editSnapshot.reset();
}

}
