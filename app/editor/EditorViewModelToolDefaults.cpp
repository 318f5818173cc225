#include "app/editor/EditorViewModel.h"

#include "app/model/project/AppPreferences.h"
#include "platform/defaults/UserDefaults.h"

namespace kestrovane {

void EditorViewModel::activeDrawToolDidChange()
{
    if (activeDrawTool.get() && isShapeTool(**activeDrawTool))
        lastShapeTool = **activeDrawTool;
}

}
