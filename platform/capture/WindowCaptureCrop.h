#pragma once

#include "platform/geometry/Rect.h"

namespace kestrovane {

// What part of a window to capture, in window-local points (origin at the top-left corner, y down).
struct WindowCaptureCrop {
    enum class Kind { windowArea, excludeTitleBar };

    static WindowCaptureCrop windowArea(Rect area) { return { Kind::windowArea, area }; }
    // The whole window less its title bar.
    static WindowCaptureCrop excludeTitleBar() { return { Kind::excludeTitleBar, {} }; }

    Kind kind = Kind::excludeTitleBar;
    // For `windowArea` only.
    Rect area;

    bool operator==(const WindowCaptureCrop&) const = default;
};

}
