#pragma once

#include "platform/capture/X11MonitorList.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// A program that owns listed windows: its process, its name (the WM_CLASS class, else the command
// name) and its application id (the WM_CLASS instance, empty when unknown).
struct X11Application {
    std::int64_t pid = 0;
    std::string name;
    std::string applicationID;

    bool operator==(const X11Application&) const = default;
};

// What an X11 display offers for capture: its windows, front to back, as window-list entries under our
// own keys: "number" (the client's XID), "owner", "title", "bounds" ("X", "Y", "Width", "Height", the
// frame in points from the primary display's top-left corner), "layer" (0 for normal, dialog and
// utility windows), "alpha" (only when the window sets an opacity), "onScreen", "pid" (when the
// owner's process is known) and "desktop" (true for a desktop window).
struct X11ShareableContent {
    // The monitors RandR lists, in its order.
    std::vector<X11Monitor> displays;
    std::vector<nlohmann::json> windows;
    // The owners of the listed windows, each once, in the order their first window is listed.
    std::vector<X11Application> applications;

    // Opens the display (DISPLAY when the name is empty) and reads one pixel of its root window, which
    // is all the access X11 ever checks, then lists its monitors and the windows the window manager keeps in its
    // stacking list. Throws CaptureStreamError (displayUnavailable) when no display can be reached.
    static X11ShareableContent read(bool excludingDesktopWindows, bool onScreenWindowsOnly, double pointScale = 1,
        const std::string& displayName = {});
    // The same listing without the pixel: on a Wayland desktop, where the portal casts the screen and
    // XWayland's root window has no contents to read, the monitors and windows are still XWayland's.
    static X11ShareableContent list(bool excludingDesktopWindows, bool onScreenWindowsOnly, double pointScale = 1,
        const std::string& displayName = {});

    // The entry of that one window, under the same keys and whatever its type or state, in a list
    // of its own: empty when the window is gone. Throws CaptureStreamError (displayUnavailable)
    // when no display can be reached.
    static std::vector<nlohmann::json> windowList(std::uint32_t windowID, double pointScale = 1, const std::string& displayName = {});

    // The process that owns the window now; none when the window is gone or its owner is unknown.
    static std::optional<std::int64_t> liveWindowOwner(std::uint32_t windowID, const std::string& displayName = {});

    // The process that owns the window the window manager names active (_NET_ACTIVE_WINDOW); none
    // without a window manager, an active window, or a known owner.
    static std::optional<std::int64_t> activeWindowOwner(const std::string& displayName = {});

    void addApplication(X11Application);
};

}
