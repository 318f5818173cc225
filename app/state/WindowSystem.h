#pragma once

#include <memory>
#include <vector>

namespace kestrovane {

class AppWindow;

// The application's windows, through whatever toolkit shows them.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The application's windows in its own order; a closed or destroyed window is not among them.
    virtual std::vector<std::shared_ptr<AppWindow>> windows() const = 0;
    // The window that receives keyboard input, if one of ours does.
    virtual std::shared_ptr<AppWindow> keyWindow() const = 0;
};

}
