#pragma once

#include <memory>
#include <vector>

namespace kestrovane {

class AppWindow;

// What a static screenshot hides of the application: the hot-key window and the windows attached to
// it. Empty, with no toolbar window, when there is nothing to hide.
struct WindowHidePlan {
    std::vector<std::shared_ptr<AppWindow>> windows;
    std::shared_ptr<AppWindow> toolbarWindow;
};

}
