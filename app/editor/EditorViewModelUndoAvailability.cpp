#include "app/editor/EditorPendingInputCommit.h"
#include "app/editor/EditorViewModel.h"

namespace kestrovane {

namespace {

// Undo and Redo would tear a live trim or timing drag apart.
bool isTimelineDragLive(const EditorViewModel& editor)
{
    return editor.trimSnapshot || editor.activeVideoAnnotationTimingEditID;
}

// Edits not yet filed as a step: Undo first files and then undoes them, and they make Redo's step
// stale.
bool hasPendingUndoableEdit(const EditorViewModel& editor)
{
    return editor.hasPendingEditorSnapshotUndo() || editor.editCommitWorkItem
        || editor.pendingInputCommit()->hasPendingEdits().get();
}

}

bool EditorViewModel::canUndo() const
{
    if (isTimelineDragLive(*this))
        return false;
    return m_undoManager.canUndo() || hasPendingUndoableEdit(*this);
}

bool EditorViewModel::canRedo() const
{
    if (isTimelineDragLive(*this) || hasPendingUndoableEdit(*this))
        return false;
    return m_undoManager.canRedo();
}

std::string EditorViewModel::undoActionName() const
{
    return m_undoManager.undoActionName();
}

}
