#pragma once

#include "platform/geometry/Rect.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrovane {

// One window of the shareable content listing, as the recording targets filter it. `frame` in global
// top-left points, as listed (not yet standardised).
struct AutomationWindowDescriptor {
    // The application that owns the window.
    struct Owner {
        std::string applicationName;
        std::string bundleIdentifier;
        std::int32_t processID = 0;
        bool operator==(const Owner&) const = default;
    };

    std::uint32_t windowID = 0;
    std::int64_t windowLayer = 0;
    bool isOnScreen = false;
    Rect frame;
    std::optional<std::string> title;
    std::optional<Owner> owner;
    bool operator==(const AutomationWindowDescriptor&) const = default;
};

}
