#include "app/automation/peer/identity/AutomationAgentHostIdentity.h"

#include "app/automation/peer/identity/AutomationPeerHashing.h"

std::size_t std::hash<kestrovane::AutomationAgentHostIdentity>::operator()(const kestrovane::AutomationAgentHostIdentity& host) const noexcept
{
    using kestrovane::hashCombine;
    std::size_t seed = 0;
    hashCombine(seed, host.kind);
    hashCombine(seed, host.displayName);
    hashCombine(seed, host.executablePath);
    hashCombine(seed, host.bundlePath);
    hashCombine(seed, host.signingIdentifier);
    hashCombine(seed, host.teamIdentifier);
    kestrovane::AutomationPeerHashing::combineBytes(seed, host.cdHash);
    return seed;
}
