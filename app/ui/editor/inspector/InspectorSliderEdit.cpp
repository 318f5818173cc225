#include "app/ui/editor/inspector/InspectorSliderEdit.h"

#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"

namespace kestrovane {

std::function<void(bool)> InspectorSliderEdit::onEditingChanged(EditorViewModel& editor, PreviewRefreshKind kind)
{
    return [&editor, kind](bool isEditing) {
        if (isEditing)
            begin(editor, kind);
        else
            end(editor, kind);
    };
}

void InspectorSliderEdit::begin(EditorViewModel& editor, PreviewRefreshKind kind)
{
    editor.previewCoordinator().activePreviewInteractions.insert(kind);
}

void InspectorSliderEdit::end(EditorViewModel& editor, PreviewRefreshKind kind)
{
    editor.previewCoordinator().activePreviewInteractions.erase(kind);
    switch (kind) {
    case PreviewRefreshKind::look:
        editor.look().commitLookPreviewMutation();
        break;
    case PreviewRefreshKind::background:
        editor.look().commitBackgroundPreviewMutation();
        break;
    case PreviewRefreshKind::cursor:
        editor.look().commitCursorPreviewMutation();
        break;
    }
}

}
