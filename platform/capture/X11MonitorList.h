#pragma once

#include "platform/geometry/Rect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace kestrovane {

// The monitors of an X display as RandR lists them, in its order. Bounds are in root-window
// coordinates: origin at the top left, y down.
struct X11Monitor {
    std::uint64_t outputID = 0; // the monitor's first output
    Rect bounds;
    bool primary = false;

    bool operator==(const X11Monitor&) const = default;
};

namespace X11MonitorList {

// Monitors without an output are left out. Empty when the display (DISPLAY when the name is empty)
// cannot be reached or has no RandR.
std::vector<X11Monitor> read(const std::string& displayName = {});
// The same on a connection already open.
std::vector<X11Monitor> read(_XDisplay*);

// The refresh rate of the mode an output shows, in hertz: the mode's dot clock over its total width
// times its total height. None when the output is unknown, shows nothing, or its mode reports no
// timing (a virtual server's 0).
std::optional<double> refreshRate(std::uint64_t outputID, const std::string& displayName = {});

}

}
