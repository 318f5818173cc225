#pragma once

#include <functional>
#include <string>

namespace kestrovane {

// What one editor window offers the main menu: its save and undo actions and whether each applies now.
struct EditorCommandActions {
    std::function<void()> save;
    std::function<void()> saveAs;
    std::function<void()> undo;
    std::function<void()> redo;
    bool canSave = false;
    bool canUndo = false;
    bool canRedo = false;
    // Empty when the editor names no action.
    std::string undoActionName;
    std::string redoActionName;
};

}
