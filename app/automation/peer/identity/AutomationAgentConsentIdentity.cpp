#include "app/automation/peer/identity/AutomationAgentConsentIdentity.h"

#include "app/automation/peer/identity/AutomationPeerHashing.h"

namespace kestrovane {

AutomationAgentConsentIdentity AutomationAgentConsentIdentity::from(const AutomationAgentSessionIdentity& session)
{
    return { .agent = session.agent,
        .auditSessionID = session.auditSessionID,
        .clientPID = session.clientPID,
        .clientStartSeconds = session.clientStartSeconds,
        .clientStartMicroseconds = session.clientStartMicroseconds,
        .clientExecutablePath = session.clientExecutablePath,
        .host = session.host,
        .hostPID = session.hostPID,
        .hostStartSeconds = session.hostStartSeconds,
        .hostStartMicroseconds = session.hostStartMicroseconds };
}

}

std::size_t std::hash<kestrovane::AutomationAgentConsentIdentity>::operator()(const kestrovane::AutomationAgentConsentIdentity& consent) const noexcept
{
    std::size_t seed = 0;
    kestrovane::AutomationPeerHashing::combineSessionFields(seed, consent);
    return seed;
}
