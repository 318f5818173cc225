#pragma once

#include "platform/capture/X11MonitorList.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kestrovane {

// What an X11 display offers for capture: its windows, front to back, as window-list entries under our
// own keys: "number" (the client's XID), "owner", "title", "bounds" ("X", "Y", "Width", "Height", the
// frame in points), "layer" (0 for normal, dialog and utility windows), "alpha" (only when the window
// sets an opacity) and "onScreen".
struct X11ShareableContent {
    // The monitors RandR lists, in its order.
    std::vector<X11Monitor> displays;
    std::vector<nlohmann::json> windows;

    // Opens the display (DISPLAY when the name is empty) and reads one pixel of its root window, which
    // is all the access X11 ever checks, then lists its monitors and the windows the window manager keeps in its
    // stacking list. Throws CaptureStreamError (displayUnavailable) when no display can be reached.
    static X11ShareableContent read(bool excludingDesktopWindows, bool onScreenWindowsOnly, double pointScale = 1,
        const std::string& displayName = {});
};

}
