#include "app/automation/peer/identity/AutomationProcessSnapshot.h"

#include "app/automation/peer/identity/AutomationPeerHashing.h"

std::size_t std::hash<kestrovane::AutomationProcessSnapshot>::operator()(const kestrovane::AutomationProcessSnapshot& snapshot) const noexcept
{
    std::size_t seed = 0;
    kestrovane::AutomationPeerHashing::combineProcessFields(seed, snapshot);
    return seed;
}
