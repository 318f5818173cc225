#pragma once

#include "app/automation/peer/identity/AutomationAgentHostKind.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The application an agent session was launched from, as it was verified. An unverified launcher
// carries only its kind, name and executable.
struct AutomationAgentHostIdentity {
    AutomationAgentHostKind kind = AutomationAgentHostKind::unverifiedLauncher;
    // Already sanitised for display: at most 80 Unicode scalars, never empty.
    std::string displayName;
    // Canonical path of the host process's executable.
    std::string executablePath;
    // The desktop entry that names the executable.
    std::optional<std::string> bundlePath;
    std::optional<std::string> signingIdentifier;
    // Ten upper-case letters or digits; absent for hosts without a publisher.
    std::optional<std::string> teamIdentifier;
    // SHA-256 of the running executable.
    std::optional<std::vector<std::uint8_t>> cdHash;

    bool operator==(const AutomationAgentHostIdentity&) const = default;
};

}

template<>
struct std::hash<kestrovane::AutomationAgentHostIdentity> {
    std::size_t operator()(const kestrovane::AutomationAgentHostIdentity&) const noexcept;
};
