#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace kestrovane {

class AppWindow;

// Which display the home toolbar appears on when it is shown. The toolbar's display resolver tries
// screens in this order, ending with the main screen, else the first:
// - window: that window's screen, the toolbar window's, the mouse screen;
// - display: the screen with that display identifier, the toolbar window's, the mouse screen;
// - current: the toolbar window's screen, the mouse screen;
// - mouse: the screen under the pointer, the toolbar window's;
// - activeApplication: the screen of the active application's front-most window, the mouse screen,
//   the toolbar window's.
struct HomeToolbarDisplayIntent {
    enum class Kind { window, display, current, mouse, activeApplication };

    Kind kind = Kind::current;
    // Only for window.
    std::weak_ptr<AppWindow> window;
    // Only for display.
    std::optional<std::uint32_t> displayID;

    static HomeToolbarDisplayIntent onWindow(std::weak_ptr<AppWindow> window) { return { Kind::window, std::move(window), std::nullopt }; }
    static HomeToolbarDisplayIntent onDisplay(std::optional<std::uint32_t> displayID) { return { Kind::display, {}, displayID }; }
    static HomeToolbarDisplayIntent current() { return { Kind::current, {}, std::nullopt }; }
    static HomeToolbarDisplayIntent mouse() { return { Kind::mouse, {}, std::nullopt }; }
    static HomeToolbarDisplayIntent activeApplication() { return { Kind::activeApplication, {}, std::nullopt }; }

    // Windows compare by identity.
    friend bool operator==(const HomeToolbarDisplayIntent& left, const HomeToolbarDisplayIntent& right)
    {
        return left.kind == right.kind && left.displayID == right.displayID && left.window.lock() == right.window.lock();
    }
};

}
