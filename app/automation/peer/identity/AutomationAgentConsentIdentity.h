#pragma once

#include "app/automation/peer/identity/AutomationAgentSessionIdentity.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kestrovane {

// What consent is given to: a session identity without its ancestor chain, so that intermediate
// processes coming and going between requests of one agent session do not ask the user again.
struct AutomationAgentConsentIdentity {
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

    static AutomationAgentConsentIdentity from(const AutomationAgentSessionIdentity&);

    bool operator==(const AutomationAgentConsentIdentity&) const = default;
};

}

template<>
struct std::hash<kestrovane::AutomationAgentConsentIdentity> {
    std::size_t operator()(const kestrovane::AutomationAgentConsentIdentity&) const noexcept;
};
