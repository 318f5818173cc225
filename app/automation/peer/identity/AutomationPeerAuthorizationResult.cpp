#include "app/automation/peer/identity/AutomationPeerAuthorizationResult.h"

#include "app/automation/peer/identity/AutomationPeerHashing.h"

namespace kestrovane {

AutomationPeerAuthorizationResult AutomationPeerAuthorizationResult::authenticated(std::int32_t peerPID, AutomationAgentSessionIdentity session)
{
    AutomationPeerAuthorizationResult result;
    result.m_peerPID = peerPID;
    result.m_sessionIdentity = std::move(session);
    return result;
}

AutomationPeerAuthorizationResult AutomationPeerAuthorizationResult::peerCredentialsUnavailable()
{
    AutomationPeerAuthorizationResult result;
    result.m_failure = Failure::peerCredentialsUnavailable;
    return result;
}

AutomationPeerAuthorizationResult AutomationPeerAuthorizationResult::rejected(std::int32_t peerPID, Failure failure)
{
    if (failure == Failure::peerCredentialsUnavailable)
        return peerCredentialsUnavailable();
    AutomationPeerAuthorizationResult result;
    result.m_peerPID = peerPID;
    result.m_failure = failure;
    return result;
}

}

std::size_t std::hash<kestrovane::AutomationPeerAuthorizationResult>::operator()(const kestrovane::AutomationPeerAuthorizationResult& result) const noexcept
{
    using kestrovane::hashCombine;
    std::size_t seed = 0;
    hashCombine(seed, result.peerPID());
    hashCombine(seed, result.sessionIdentity());
    hashCombine(seed, result.failure());
    return seed;
}
