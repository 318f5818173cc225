#include "app/editor/EditorViewModel.h"

namespace kestrovane {

void EditorViewModel::cancelCropEditing()
{
    cropRect.set(std::nullopt);
    activeDrawTool.set(std::nullopt);
}

}
