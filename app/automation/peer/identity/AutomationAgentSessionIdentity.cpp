#include "app/automation/peer/identity/AutomationAgentSessionIdentity.h"

#include "app/automation/peer/identity/AutomationPeerHashing.h"

std::size_t std::hash<kestrovane::AutomationAgentSessionIdentity>::operator()(const kestrovane::AutomationAgentSessionIdentity& session) const noexcept
{
    std::size_t seed = 0;
    kestrovane::AutomationPeerHashing::combineSessionFields(seed, session);
    kestrovane::hashCombine(seed, session.ancestorChain.size());
    for (const auto& ancestor : session.ancestorChain)
        kestrovane::hashCombine(seed, ancestor);
    return seed;
}
