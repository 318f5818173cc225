#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrovane {

// The application the user works in on an X11 display, as the window manager names it: the window of
// _NET_ACTIVE_WINDOW on the root, the process its client states (_NET_WM_PID) and its WM_CLASS.
struct X11ActiveApplication {
    std::uint32_t window = 0;
    // The process the window's client states; none without _NET_WM_PID or with a value no process
    // can have.
    std::optional<std::int32_t> pid;
    // Whether that process still runs.
    bool processRuns = false;
    // The WM_CLASS instance, else its class; none without WM_CLASS.
    std::optional<std::string> applicationID;

    // None without a window manager (no _NET_ACTIVE_WINDOW on the root), without an active window,
    // when that window has gone, or when no display can be reached (DISPLAY when the name is empty).
    // Every read is capped and checked: the window may go between two of them.
    static std::optional<X11ActiveApplication> current(const std::string& displayName = {});
    // Asks the window manager to activate the window, as a pager does (source indication 2). False,
    // sending nothing, when the window has gone or no display can be reached.
    static bool activate(std::uint32_t window, const std::string& displayName = {});
};

}
