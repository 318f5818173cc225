#pragma once

#include <QString>

#include <functional>
#include <string>

namespace kestrovane {

// One command on one caption (split, merge, delete, cancel a draft), described once so that the
// options menu, the row's context menu and the text field's context menu show it alike.
struct InspectorCaptionAction {
    // Unique within one list; the menu item's object name.
    QString id;
    // Already localized; shown as it is.
    QString title;
    // The symbol shown beside the title where the menu shows icons.
    std::string symbol;
    bool enabled = true;
    bool destructive = false;
    std::function<void()> perform;
};

}
