#include "app/editor/EditorViewModel.h"

namespace kestrovane {

// Construction may change the project (clip layout, name, padding) without that being an edit, so
// changes count only from the next turn of the main loop.
void EditorViewModel::setupDirtyTracking()
{
    m_services.mainExecutor->post([weakEditor = weak_from_this()] {
        if (auto editor = weakEditor.lock())
            editor->suppressDirtyTracking = false;
    });
}

}
