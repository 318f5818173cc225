#pragma once

#include "app/state/AutomationRectInfo.h"
#include "platform/capture/WindowCaptureCrop.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kestrovane {

// What "shot" captures. An area is in global top-left points; a window crop in points inside the
// window. No crop captures the whole window, which is what makes a window capture keep its alpha.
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

    bool operator==(const AutomationScreenshotTarget&) const = default;
};

}
