#pragma once

#include "platform/geometry/Rect.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrovane {

// One entry of the display's window list (X11ShareableContent's keys), each field read on its own: a
// field that is missing or of another kind is none, and the rest of the entry still counts.
struct WindowListEntry {
    // "number": the window's identifier, when it is a whole number that fits 32 bits unsigned.
    std::optional<std::uint32_t> number;
    // "bounds": the frame in top-left points, when "X", "Y", "Width" and "Height" are all finite numbers.
    std::optional<Rect> bounds;
    // "pid": the owner's process, a whole number (or a number's whole part) that fits 32 bits.
    std::optional<std::int32_t> ownerProcessID;
    // "owner" and "title", as given.
    std::optional<std::string> ownerName;
    std::optional<std::string> title;
    // "layer", when it is a whole number: 0 for normal windows.
    std::optional<std::int64_t> layer;
    // "alpha", when it is a number.
    std::optional<double> alpha;

    static WindowListEntry read(const nlohmann::json&);

    // Whether the window is one of the given X windows or its owner is the given process. Both are
    // asked: the window manager can list a window without its process.
    bool belongsTo(std::int64_t processID, const std::set<std::uint32_t>& windowIDs) const;

    // The on-screen windows of the X display, front to back, without desktop windows, at that many
    // pixels per point. Empty, with a log line, when the display cannot be reached: pickers then find
    // no window, as they would on an empty desktop.
    static std::vector<nlohmann::json> onScreenWindows(double pointScale);
};

}
