#pragma once

#include "app/automation/peer/AutomationAgentHostIdentity.h"
#include "app/automation/peer/AutomationAgentKind.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// Turns a connected peer into an authenticated agent session. Its services are static: what it
// reads about processes, code identities and hosts keeps no state beyond the two verification caches.
class AutomationPeerAuthorizer {
public:
    // What peer authorization reads about one running process. The process identifier with the start
    // time names one process instance: a reused identifier comes with another start time.
    struct ProcessSnapshot {
        std::int32_t pid = 0;
        std::int32_t parentPID = 0;
        std::uint64_t startSeconds = 0;
        std::uint64_t startMicroseconds = 0;
        // Canonical path of the process's executable.
        std::string executablePath;
        std::uint32_t effectiveUserID = 0;
        std::uint32_t realUserID = 0;

        bool operator==(const ProcessSnapshot&) const = default;
    };

    // Who a program is: its identifier, its publisher (team) when it has one and the SHA-256 of its
    // file (the code directory hash).
    struct SigningIdentity {
        std::string identifier;
        std::optional<std::string> teamIdentifier;
        std::vector<std::uint8_t> cdHash;

        bool operator==(const SigningIdentity&) const = default;
    };

    // The ancestor directly below the root of a peer's chain, as recognised: the application the
    // session was launched from and, when that process is itself an approved agent, which one.
    struct AgentHost {
        ProcessSnapshot snapshot;
        AutomationAgentHostIdentity identity;
        std::optional<AutomationAgentKind> agent;

        bool operator==(const AgentHost&) const = default;
    };
};

}

template<>
struct std::hash<kestrovane::AutomationPeerAuthorizer::ProcessSnapshot> {
    std::size_t operator()(const kestrovane::AutomationPeerAuthorizer::ProcessSnapshot&) const noexcept;
};

template<>
struct std::hash<kestrovane::AutomationPeerAuthorizer::SigningIdentity> {
    std::size_t operator()(const kestrovane::AutomationPeerAuthorizer::SigningIdentity&) const noexcept;
};

template<>
struct std::hash<kestrovane::AutomationPeerAuthorizer::AgentHost> {
    std::size_t operator()(const kestrovane::AutomationPeerAuthorizer::AgentHost&) const noexcept;
};
