#pragma once

#include "app/automation/peer/identity/AutomationProcessSnapshot.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kestrovane {

// One process of a peer's ancestor chain: the fields of its snapshot, copied.
struct AutomationAgentAncestorIdentity {
    std::int32_t pid = 0;
    std::int32_t parentPID = 0;
    std::uint64_t startSeconds = 0;
    std::uint64_t startMicroseconds = 0;
    std::string executablePath;
    std::uint32_t effectiveUserID = 0;
    std::uint32_t realUserID = 0;

    static AutomationAgentAncestorIdentity from(const AutomationProcessSnapshot&);

    bool operator==(const AutomationAgentAncestorIdentity&) const = default;
};

}

template<>
struct std::hash<kestrovane::AutomationAgentAncestorIdentity> {
    std::size_t operator()(const kestrovane::AutomationAgentAncestorIdentity&) const noexcept;
};
