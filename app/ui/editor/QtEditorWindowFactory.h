#pragma once

#include "app/editor/windows/EditorWindowFactory.h"

#include <functional>

class QMenuBar;
class QWidget;

namespace kestrovane {

class EditorWindowCommandRegistry;

// Makes editor windows as toolkit widgets: an EditorView over the model in an EditorWindow of the
// editor style, placed at the content rectangle (converted from the window system's bottom-left
// space against the primary screen) and held at its minimum content size.
class QtEditorWindowFactory final : public EditorWindowFactory {
public:
    struct Bindings {
        // The window system's window of a top-level widget.
        std::function<std::shared_ptr<AppWindow>(QWidget&)> windowOf;
        // Fills a new editor window's menu bar with the application's menus; none leaves it without one.
        std::function<void(QMenuBar&)> attachMenuBar;
        // Where the windows' editors register their commands; the shared registry when none.
        EditorWindowCommandRegistry* commandRegistry = nullptr;
        // What the header's update badge runs.
        std::function<void()> checkForUpdates;
    };

    explicit QtEditorWindowFactory(Bindings);

    std::shared_ptr<AppWindow> makeWindow(Window, AppState&, Delegate) override;

private:
    Bindings m_bindings;
};

}
