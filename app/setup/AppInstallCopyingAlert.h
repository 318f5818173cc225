#pragma once

#include <functional>
#include <string>

namespace kestrovane {

// The modeless alert that stands while the install copy runs. It never runs a loop of its own: the
// main thread stays free while it is up. Main thread only.
class AppInstallCopyingAlert {
public:
    virtual ~AppInstallCopyingAlert() = default;

    // Shows it centred, in front and key. Its one button, and Escape, call `cancel`.
    virtual void show(std::function<void()> cancel) = 0;
    // Replaces the message text; the text is localized on the way.
    virtual void setMessage(const std::string& text) = 0;
    virtual void disableButton() = 0;
    // Takes the window off the screen; calling it again does nothing.
    virtual void orderOut() = 0;
};

}
