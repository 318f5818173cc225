#include "app/editor/EditorViewModel.h"

namespace kestrovane {

void EditorViewModel::registerUndoRedo(const std::string& actionName, EditorOperation undo, EditorOperation redo)
{
    // While a step is being undone or redone, the registration below is that step's own renewal: filing
    // other pending edits now would put them on the wrong stack.
    if (!m_undoManager.isUndoing() && !m_undoManager.isRedoing()) {
        finishCaptionTextEditing();
        flushPendingEditorSnapshotUndos();
    }

    m_undoManager.registerInverse<EditorViewModel>(weak_from_this(), actionName,
        [actionName, undo, redo](EditorViewModel& target) {
            undo(target);
            target.registerUndoRedo(actionName, redo, undo);
            target.undoManager().setActionName(actionName);
        });
    m_objectWillChange.emit();
}

bool EditorViewModel::performUndo()
{
    if (!m_pendingEditRegistry.commitAll(EditorPendingEditRegistry::Reason::undoRedo))
        return false;
    return m_undoManager.undo();
}

bool EditorViewModel::performRedo()
{
    if (!m_pendingEditRegistry.commitAll(EditorPendingEditRegistry::Reason::undoRedo))
        return false;
    return m_undoManager.redo();
}

}
