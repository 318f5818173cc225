#pragma once

#include "app/state/automation/project/AutomationRectInfo.h"
#include "platform/capture/WindowCaptureCrop.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kestrovane {

// What a capture request records or shoots. An area is in global top-left points (origin at the
// main display's top-left corner, y down); a window crop is in points inside the window. No crop
// captures the whole window, which is what makes a window screenshot keep its alpha.
struct AutomationScreenshotTarget {
    struct Display {
        std::uint32_t displayID = 0;
        bool operator==(const Display&) const = default;
    };
    struct Window {
        std::uint32_t windowID = 0;
        std::optional<WindowCaptureCrop> crop;
        bool operator==(const Window&) const = default;
    };
    struct Area {
        AutomationRectInfo rect;
        bool operator==(const Area&) const = default;
    };
    // The request named no target.
    struct MainDisplay {
        bool operator==(const MainDisplay&) const = default;
    };

    std::variant<Display, Window, Area, MainDisplay> value;

    bool isWholeWindow() const
    {
        const auto* window = std::get_if<Window>(&value);
        return window && !window->crop;
    }

    // For log lines only: the identifiers, never an area's geometry.
    std::string logDescription() const;

    bool operator==(const AutomationScreenshotTarget&) const = default;
};

}
