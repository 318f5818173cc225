#pragma once

#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrovane {

// The window under a point, as the window picker outlines and captures it.
struct WindowUnderCursor {
    // The window's identifier (its X11 window).
    std::uint32_t windowID = 0;
    // The window's bounds as the window list gives them: top-left global points.
    Rect cgFrame;
    std::optional<std::string> title;
    std::optional<std::string> appName;
    std::optional<std::int32_t> processIdentifier;

    bool operator==(const WindowUnderCursor&) const = default;

    // The front-most window of the list whose bounds hold the top-left point (left and top edges in,
    // right and bottom edges out). Left out: the application's own windows (by identifier, and those of
    // the given process or whose owner is named "Kestrovane", whatever their process), windows off the
    // normal layer, and entries without an identifier or complete bounds. `windowList` holds
    // X11ShareableContent's entries, front to back.
    static std::optional<WindowUnderCursor> find(const Point& quartzPoint, const std::vector<nlohmann::json>& windowList, std::int64_t ownProcessID,
        const std::set<std::uint32_t>& ownWindowIDs = {});
    // The same over the X display's on-screen windows and this process, read at that many pixels per
    // point. None when the display cannot be reached.
    static std::optional<WindowUnderCursor> find(const Point& quartzPoint, double pointScale = 1);
};

}
