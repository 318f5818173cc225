#pragma once

#include "platform/geometry/Rect.h"

#include <cstdint>
#include <optional>

namespace kestrovane {

// One of the displays as the application's windows see it. Frames are global, in points, with the
// origin at the bottom left of the primary screen and y growing upwards.
struct DisplayScreen {
    // None for a screen the system gives no display number.
    std::optional<std::uint32_t> displayID;
    Rect frame;
    // The frame without the panels and docks that windows should keep clear of.
    Rect visibleFrame;
    // Pixels per point of the screen's pictures.
    double backingScaleFactor = 1;

    bool operator==(const DisplayScreen&) const = default;
};

}
