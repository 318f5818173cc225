#pragma once

#include "platform/geometry/Rect.h"
#include "platform/uuid/Uuid.h"

#include <functional>
#include <memory>
#include <string>

namespace kestrovane {

class AppState;
class AppWindow;
class EditorViewModel;
class EditorWindowStore;

// Makes the window of a new editor: the editor's root view over the model (which the view owns from
// then on), in a window of the application's editor style. Asked to close, the window asks its editor
// unless the store is closing it; it tells the store when it closes.
class EditorWindowFactory {
public:
    struct Window {
        std::shared_ptr<EditorViewModel> model;
        Uuid sessionID;
        // The window's identifier.
        std::string identifier;
        // The content rectangle, in the window system's global coordinates (origin at the bottom left).
        Rect contentRect;
        // The content may not be made smaller than this.
        Size minimumContentSize;
        // Where the root view registers its model when it is shown.
        EditorWindowStore& store;
    };

    struct Delegate {
        // True while the store closes the window itself, or no longer keeps its session: the window
        // then closes without asking its editor.
        std::function<bool()> isForceClosing;
        // The window closes; it is not deleted until after this returns.
        std::function<void()> willClose;
        // Whether the window may close now, as the store answers it; when set, the window asks only this.
        std::function<bool()> shouldClose;
    };

    virtual ~EditorWindowFactory() = default;

    // The new window, not shown yet; none when no window could be made. The application state goes to
    // the root view; the window does not keep it alive.
    virtual std::shared_ptr<AppWindow> makeWindow(Window, AppState&, Delegate) = 0;
};

}
