#pragma once

#include <chrono>
#include <cstddef>

namespace kestrovane::mcpserver::mcpstdio {

struct Limits {
    std::size_t maximumInputBytes = 524288;
    std::size_t maximumOutputBytes = 20971520;
    std::size_t maximumCalls = 64;
    std::size_t maximumMessageRate = 256;
    std::size_t maximumByteRate = 4194304;
    std::chrono::nanoseconds inputFrameTimeout = std::chrono::seconds(10);
    std::chrono::nanoseconds outputWriteTimeout = std::chrono::seconds(5);
    bool operator==(const Limits&) const = default;
};

}
