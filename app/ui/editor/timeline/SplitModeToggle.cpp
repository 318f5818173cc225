#include "app/ui/editor/timeline/SplitModeToggle.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"

namespace kestrovane {

void toggleSplitMode(EditorViewModel& editor)
{
    if (!*editor.timeline().isSplitModeEnabled())
        editor.annotations().finishAnnotationEditing();
    editor.timeline().isSplitModeEnabled().set(!*editor.timeline().isSplitModeEnabled());
}

}
