#pragma once

#include "app/state/windows/DisplayScreen.h"
#include "platform/geometry/Rect.h"

#include <memory>
#include <optional>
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

    // A window there and on the screen: shown and not minimised.
    static bool isShown(const std::shared_ptr<AppWindow>& window) { return window && window->isVisible() && !window->isMiniaturized(); }

    // Brings a minimized window back.
    virtual void deminiaturize() = 0;
    // Shows the window in front of the others, whichever application is active.
    virtual void orderFrontRegardless() = 0;
    // Gives the window the keyboard.
    virtual void makeKey() = 0;
    // Takes the window off the screen without closing it.
    virtual void orderOut() = 0;
    // Puts the window on the screen behind the application's other windows, without the keyboard.
    virtual void orderBack() = 0;
    // 0 is fully transparent, 1 opaque.
    virtual void setAlphaValue(double) = 0;
    // Whether the window is attached to that one (a popover or child window shown over it).
    virtual bool isChildOf(const AppWindow&) const = 0;
    // Whether a window-modal dialog is open on the window.
    virtual bool hasAttachedSheet() const = 0;

    // The screen that holds most of the window; none when it is on none.
    virtual std::optional<DisplayScreen> screen() const = 0;
    // In global coordinates, origin at the bottom left.
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect&) = 0;
};

}
