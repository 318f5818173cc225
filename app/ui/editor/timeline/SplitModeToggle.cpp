#include "app/ui/editor/timeline/SplitModeToggle.h"

#include "app/editor/EditorViewModel.h"

namespace kestrovane {

void toggleSplitMode(EditorViewModel& editor)
{
    if (!*editor.isSplitModeEnabled)
        editor.finishAnnotationEditing();
    editor.isSplitModeEnabled.set(!*editor.isSplitModeEnabled);
}

}
