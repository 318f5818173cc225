#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"

namespace kestrovane {

namespace {

// The look setters file their entry only after a pause; filing it inside the step keeps it in the
// command's one entry instead of a second one after the reply.
void performLookEdit(EditorViewModel& editor, const std::function<void()>& change)
{
    editor.performAsSingleUndoStep([&] {
        change();
        editor.flushPendingEditorSnapshotUndos();
    });
}

}

void AppStateAutomation::automationPerformCursorEdit(EditorViewModel& editor, const std::function<void()>& change)
{
    performLookEdit(editor, change);
}

void AppStateAutomation::automationPerformStyleEdit(EditorViewModel& editor, const std::function<void()>& change)
{
    performLookEdit(editor, change);
}

void AppStateAutomation::automationPerformFramingEdit(EditorViewModel& editor, const std::function<void()>& change)
{
    performLookEdit(editor, change);
}

}
