#include "app/editor/core/EditorPendingInputCommit.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/captions/EditorCaptions.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

// Undo and Redo would tear a live trim or timing drag apart.
bool isTimelineDragLive(const EditorViewModel& editor)
{
    return editor.timeline().trimSnapshot() || editor.annotations().activeVideoAnnotationTimingEditID();
}

// Edits not yet filed as a step: Undo first files and then undoes them, and they make Redo's step
// stale.
bool hasPendingUndoableEdit(const EditorViewModel& editor)
{
    return editor.hasPendingEditorSnapshotUndo() || editor.annotations().editCommitWorkItem()
        || editor.captions().hasPendingCaptionText() || editor.captions().hasPendingCaptionAppearanceEdit()
        || editor.pendingInputCommit()->hasPendingEdits().get() || editor.captions().hasPendingCaptionDraft();
}

}

bool EditorViewModel::canUndo() const
{
    if (isTimelineDragLive(*this))
        return false;
    return undoManager().canUndo() || hasPendingUndoableEdit(*this);
}

bool EditorViewModel::canRedo() const
{
    if (isTimelineDragLive(*this) || hasPendingUndoableEdit(*this))
        return false;
    return undoManager().canRedo();
}

// A caption edit in progress is what Undo undoes first, so it names the step.
std::string EditorViewModel::undoActionName() const
{
    const auto& localizer = Localizer::shared();
    if (m_captions->hasPendingCaptionDraft())
        return localizer.localizedString("Add Caption");
    if (m_captions->hasPendingCaptionAppearanceEdit())
        return localizer.localizedString("Caption Appearance");
    if (m_captions->hasPendingCaptionText())
        return localizer.localizedString("Caption Text");
    return undoManager().undoActionName();
}

}
