#pragma once

#include <string>

namespace kestrovane {

// One of the application's top-level windows as the state sees it. The same window is always the
// same object, so windows are compared by identity.
class AppWindow {
public:
    virtual ~AppWindow() = default;

    // The identifier its controller stamped on it; empty when it has none.
    virtual std::string identifier() const = 0;
    virtual bool isVisible() const = 0;
    virtual bool isMiniaturized() const = 0;
    virtual void close() = 0;
};

}
