#include "app/automation/peer/AutomationPeerAuthorizer.h"

#include "app/automation/peer/AutomationPeerHashing.h"

using kestrovane::AutomationPeerAuthorizer;
using kestrovane::hashCombine;
namespace AutomationPeerHashing = kestrovane::AutomationPeerHashing;

std::size_t std::hash<AutomationPeerAuthorizer::ProcessSnapshot>::operator()(const AutomationPeerAuthorizer::ProcessSnapshot& snapshot) const noexcept
{
    std::size_t seed = 0;
    AutomationPeerHashing::combineProcessFields(seed, snapshot);
    return seed;
}

std::size_t std::hash<AutomationPeerAuthorizer::SigningIdentity>::operator()(const AutomationPeerAuthorizer::SigningIdentity& identity) const noexcept
{
    std::size_t seed = 0;
    AutomationPeerHashing::combineSigningFields(seed, identity, identity.identifier);
    return seed;
}

std::size_t std::hash<AutomationPeerAuthorizer::AgentHost>::operator()(const AutomationPeerAuthorizer::AgentHost& host) const noexcept
{
    std::size_t seed = 0;
    hashCombine(seed, host.snapshot);
    hashCombine(seed, host.identity);
    hashCombine(seed, host.agent);
    return seed;
}
