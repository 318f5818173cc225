#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kestrovane {

// What peer authorization reads about one running process. The process identifier with the start
// time names one process instance: a reused identifier comes with another start time.
struct AutomationProcessSnapshot {
    std::int32_t pid = 0;
    std::int32_t parentPID = 0;
    std::uint64_t startSeconds = 0;
    std::uint64_t startMicroseconds = 0;
    // Canonical path of the process's executable.
    std::string executablePath;
    std::uint32_t effectiveUserID = 0;
    std::uint32_t realUserID = 0;

    bool operator==(const AutomationProcessSnapshot&) const = default;
};

}

template<>
struct std::hash<kestrovane::AutomationProcessSnapshot> {
    std::size_t operator()(const kestrovane::AutomationProcessSnapshot&) const noexcept;
};
