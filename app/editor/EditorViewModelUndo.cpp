#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/zoom/EditorZoom.h"
#include "platform/log/Log.h"

namespace kestrovane {

void EditorViewModel::registerUndoRedo(const std::string& actionName, EditorOperation undo, EditorOperation redo)
{
    // While a step is being undone or redone, the registration below is that step's own renewal: filing
    // other pending edits now would put them on the wrong stack.
    if (!undoManager().isUndoing() && !undoManager().isRedoing())
        filePendingEditsBeforeStep();

    undoManager().registerInverse<EditorViewModel>(weak_from_this(), actionName,
        [actionName, undo, redo](EditorViewModel& target) {
            undo(target);
            target.registerUndoRedo(actionName, redo, undo);
            target.undoManager().setActionName(actionName);
        });
    m_objectWillChange.emit();
}

void EditorViewModel::registerUndoRedo(const std::string& actionName, UndoOperation undo, UndoOperation redo)
{
    registerUndoRedo(actionName, EditorOperation([undo](EditorViewModel&) { undo(); }),
        EditorOperation([redo](EditorViewModel&) { redo(); }));
}

void EditorViewModel::filePendingEditsBeforeStep()
{
    m_captions->finishCaptionTextEditing();
    flushPendingEditorSnapshotUndos();
}

void EditorViewModel::resetZoomChangeCoalescing() { m_zoom->resetChangeCoalescing(); }

namespace {

// Created on first use; only Undo and Redo write to it.
const Log& historyLogger()
{
    static const Log log("EditorViewModel");
    return log;
}

}

HistoryResult EditorViewModel::performUndo()
{
    return performHistoryStep(HistoryDirection::undo);
}

HistoryResult EditorViewModel::performRedo()
{
    return performHistoryStep(HistoryDirection::redo);
}

// Pending edits are committed first, so an edit still in progress becomes its own step, the one this
// call then undoes, instead of being lost or undone half-way. The name is read before the step:
// afterwards the undo manager names the next one.
HistoryResult EditorViewModel::performHistoryStep(HistoryDirection direction)
{
    if (!pendingEditRegistry().commitAll(EditorPendingEditRegistry::Reason::undoRedo))
        return { HistoryResult::BlockedByPendingEdit { pendingEditRegistry().lastFailure().value_or(EditorPendingEditRegistry::Reentrant {}) } };
    const bool undoing = direction == HistoryDirection::undo;
    if (undoing ? !undoManager().canUndo() : !undoManager().canRedo())
        return { HistoryResult::NothingToPerform {} };
    std::string actionName = undoing ? undoManager().undoActionName() : undoManager().redoActionName();
    if (undoing)
        undoManager().undo();
    else
        undoManager().redo();
    m_annotations->syncEditSnapshotToSelection();
    m_objectWillChange.emit();
    historyLogger().info(undoing ? "Undo performed: %s" : "Redo performed: %s", { privateField("actionName", actionName) });
    return { HistoryResult::Performed { std::move(actionName) } };
}

}
