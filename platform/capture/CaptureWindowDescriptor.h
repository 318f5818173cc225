#pragma once

#include "platform/geometry/Rect.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrovane {

// One window as automation replies name it.
struct CaptureWindowDescriptor {
    std::uint32_t id = 0;
    std::optional<std::string> app;
    std::optional<std::string> title;
    // Global screen points, as the window list reports them.
    std::optional<Rect> rect;

    // "id", and "app" and "title" only when known; the bounds are no part of a window's identity.
    nlohmann::json identityPayload() const;

    bool operator==(const CaptureWindowDescriptor&) const = default;
};

}
