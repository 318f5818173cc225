#pragma once

#include "app/editor/core/EditorTaskStore.h"

#include <memory>

namespace kestrovane {

// The editor a background task's next step on the main thread works on: none once the editor is gone,
// and none once the task was cancelled, whose slot entry is then let go.
template<typename Editor>
std::shared_ptr<Editor> resumeEditorTask(const std::weak_ptr<Editor>& weakEditor, const EditorTaskStore::Started& task)
{
    auto editor = weakEditor.lock();
    if (!editor)
        return nullptr;
    if (task.stopToken.stop_requested()) {
        editor->backgroundTaskStore().finish(task.token);
        return nullptr;
    }
    return editor;
}

}
