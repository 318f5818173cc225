#pragma once

#include "platform/capture/CaptureWindowDescriptor.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrovane {

// Reads window-list entries (X11ShareableContent's keys) into descriptors. Pure: malformed entries are
// skipped, never reported.
struct CaptureWindowProbe {
    static constexpr std::size_t maximumCoveringWindows = 16;

    // The first readable entry with that window number.
    static std::optional<CaptureWindowDescriptor> capturedWindow(std::uint32_t id, const std::vector<nlohmann::json>& entries);
    // The ordinary, not fully transparent windows that meet the area, in list order, at most 16; none
    // for an area without size or with a value that is not finite.
    static std::vector<CaptureWindowDescriptor> coveringWindows(const Rect& area, const std::vector<nlohmann::json>& entries);

private:
    static std::optional<CaptureWindowDescriptor> descriptor(const nlohmann::json& entry);
    static std::optional<std::string> text(const nlohmann::json* value);
};

}
