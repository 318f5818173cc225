#pragma once

#include <optional>
#include <string>

namespace kestrovane {

// What "edit.cursor" asks for; each field is absent when the request leaves it alone.
struct AutomationCursorRequest {
    // Whether the recorded cursor is drawn.
    std::optional<bool> visible;
    // A cursor style name as the agent sent it.
    std::optional<std::string> style;
    // The cursor's size, 1 = the recorded size.
    std::optional<double> scale;

    bool operator==(const AutomationCursorRequest&) const = default;
};

}
