#include "app/automation/consent/AutomationAgentSessionConsentResult.h"

namespace kestrovane::AutomationAgentSessionConsentResults {

namespace {

using Result = AutomationAgentSessionConsentResult;

struct Refusal {
    Result result;
    std::string_view code;
    std::string_view errorMessage;
};

constexpr Refusal refusals[] = {
    { Result::required, "session_consent_required", "Allow this verified agent session in Kestrovane to continue." },
    { Result::pending, "session_consent_pending", "Kestrovane is waiting for this verified agent session to be allowed." },
    { Result::denied, "session_consent_denied", "The user did not allow this agent session to control Kestrovane." },
    { Result::timedOut, "session_consent_timed_out", "The Kestrovane agent-session consent prompt timed out." },
    { Result::capacityReached, "session_consent_capacity_reached",
        "Kestrovane is already showing the maximum number of agent-session consent prompts." },
    { Result::revoked, "session_consent_revoked", "This agent-session consent request was revoked." },
};

const Refusal* refusal(Result result)
{
    for (const auto& entry : refusals) {
        if (entry.result == result)
            return &entry;
    }
    return nullptr;
}

}

std::optional<std::string_view> code(Result result)
{
    if (const auto* entry = refusal(result))
        return entry->code;
    return std::nullopt;
}

std::optional<std::string_view> errorMessage(Result result)
{
    if (const auto* entry = refusal(result))
        return entry->errorMessage;
    return std::nullopt;
}

}
