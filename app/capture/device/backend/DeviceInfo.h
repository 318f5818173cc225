#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kestrovane {

// An attached capture device as pickers list it: identified by `uniqueID`, shown by its name.
struct DeviceInfo {
    std::string uniqueID;
    std::string localizedName;

    bool operator==(const DeviceInfo&) const = default;
    const std::string& id() const { return uniqueID; }
};

}

template<>
struct std::hash<kestrovane::DeviceInfo> {
    std::size_t operator()(const kestrovane::DeviceInfo& device) const noexcept
    {
        std::size_t first = std::hash<std::string> {}(device.uniqueID);
        return first ^ (std::hash<std::string> {}(device.localizedName) + 0x9E3779B97F4A7C15ull + (first << 6) + (first >> 2));
    }
};
