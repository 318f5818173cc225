#pragma once

#include <optional>

namespace kestrovane {

// The keystroke overlay's switch and scale as the router read them; at least one is present.
struct AutomationKeystrokeRequest {
    std::optional<bool> visible;
    std::optional<double> scale;
    bool operator==(const AutomationKeystrokeRequest&) const = default;
};

}
