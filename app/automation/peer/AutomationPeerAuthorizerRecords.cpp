#include "app/automation/peer/AutomationPeerAuthorizer.h"

#include "app/automation/peer/identity/AutomationPeerHashing.h"

using kestrovane::AutomationPeerAuthorizer;
using kestrovane::hashCombine;
namespace AutomationPeerHashing = kestrovane::AutomationPeerHashing;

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
