#pragma once

#include <optional>
#include <string_view>

namespace kestrovane {

// The consent answer for one automation request. Every case but allowed carries the stable
// "session_consent_" code and the message the router puts into its failure reply.
enum class AutomationAgentSessionConsentResult {
    allowed,
    required,
    pending,
    denied,
    timedOut,
    capacityReached,
    revoked,
};

namespace AutomationAgentSessionConsentResults {

// Both absent for allowed.
std::optional<std::string_view> code(AutomationAgentSessionConsentResult);
std::optional<std::string_view> errorMessage(AutomationAgentSessionConsentResult);

}

}
