#pragma once

#include "platform/uuid/Uuid.h"

#include <QString>

#include <functional>
#include <memory>

namespace kestrovane {

class EditorViewModel;

// The object name of a caption's control: the prefix, the caption's id in its upper-case hyphenated
// form, then the suffix ("inspectorCaptions_row_" + id + "_menu").
inline QString captionIdentifier(const char* prefix, const Uuid& id, const char* suffix = "")
{
    return QLatin1String(prefix) + QString::fromStdString(id.string()) + QLatin1String(suffix);
}

// An action on the editor, held weakly: once the editor is gone it does nothing.
inline std::function<void()> onLiveEditor(const std::weak_ptr<EditorViewModel>& editor, std::function<void(EditorViewModel&)> action)
{
    return [editor, action = std::move(action)] {
        if (auto live = editor.lock())
            action(*live);
    };
}

}
