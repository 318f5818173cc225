#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"

#include <cmath>

namespace kestrovane {

void AppStateAutomation::automationRequireRecordedKeystrokes(const EditorViewModel& editor)
{
    const auto& project = *editor.project;
    if (project.mediaKind != MediaKind::video)
        throw AutomationCommandError::editFailed("edit.keystrokes requires a video project");
    if (!project.keystrokeRecording || project.keystrokeRecording->events.empty())
        throw AutomationCommandError::editFailed("this recording has no recorded keystrokes to show, hide or resize");
}

AutomationProjectInfo AppStateAutomation::automationSetKeystrokes(const AutomationKeystrokeRequest& request, EditorViewModel& editor)
{
    if (!request.visible && !request.scale)
        throw AutomationCommandError::editFailed("edit.keystrokes needs visible and/or scale");
    if (request.scale && !(std::isfinite(*request.scale) && *request.scale >= 0.5 && *request.scale <= 2))
        throw AutomationCommandError::editFailed("keystroke scale must be a finite number from 0.5 through 2");
    automationRequireRecordedKeystrokes(editor);
    editor.requirePendingEdits(EditorPendingEditRegistry::Reason::command);
    // The commit may have changed the project, recording included.
    automationRequireRecordedKeystrokes(editor);
    editor.performAsSingleUndoStep([&] {
        if (request.visible && *request.visible != editor.project->keystrokeOverlayEnabled)
            editor.look().setKeystrokeOverlayEnabled(*request.visible);
        if (request.scale)
            editor.look().setKeystrokeOverlayScale(*request.scale);
        // The setters file their change after the editor's usual delay; filing it now keeps it inside
        // this step rather than as one of its own later.
        editor.flushPendingEditorSnapshotUndos();
    });
    return automationProjectInfo(editor);
}

}
