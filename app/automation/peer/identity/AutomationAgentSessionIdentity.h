#pragma once

#include "app/automation/peer/identity/AutomationAgentAncestorIdentity.h"
#include "app/automation/peer/identity/AutomationAgentHostIdentity.h"
#include "app/automation/peer/identity/AutomationAgentKind.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrovane {

// An authenticated agent session: the agent process that started the command-line tool, the host it
// was launched from, the login session and every ancestor of the peer.
struct AutomationAgentSessionIdentity {
    AutomationAgentKind agent = AutomationAgentKind::claudeCode;
    std::uint32_t auditSessionID = 0;
    std::int32_t clientPID = 0;
    std::uint64_t clientStartSeconds = 0;
    std::uint64_t clientStartMicroseconds = 0;
    std::string clientExecutablePath;
    AutomationAgentHostIdentity host;
    std::int32_t hostPID = 0;
    std::uint64_t hostStartSeconds = 0;
    std::uint64_t hostStartMicroseconds = 0;
    // From the peer's parent up to and including the root process; the peer itself is not listed.
    std::vector<AutomationAgentAncestorIdentity> ancestorChain;

    bool operator==(const AutomationAgentSessionIdentity&) const = default;
};

}

template<>
struct std::hash<kestrovane::AutomationAgentSessionIdentity> {
    std::size_t operator()(const kestrovane::AutomationAgentSessionIdentity&) const noexcept;
};
