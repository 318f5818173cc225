#pragma once

#include "app/state/automation/project/AutomationRectInfo.h"

#include <optional>
#include <string>

namespace kestrovane {

// The arguments of a crop as the router read them; exactly one of them may be present.
struct AutomationCropRequest {
    // 0-1 fractions of the recorded frame, origin top-left.
    std::optional<AutomationRectInfo> rect;
    std::optional<std::string> ratio;
    std::optional<bool> clear;
    bool operator==(const AutomationCropRequest&) const = default;
};

}
