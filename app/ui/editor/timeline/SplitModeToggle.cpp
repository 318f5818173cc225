#include "app/ui/editor/timeline/SplitModeToggle.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/EditorViewModel.h"

namespace kestrovane {

void toggleSplitMode(EditorViewModel& editor)
{
    if (!*editor.timeline().isSplitModeEnabled())
        editor.finishAnnotationEditing();
    editor.timeline().isSplitModeEnabled().set(!*editor.timeline().isSplitModeEnabled());
}

}
