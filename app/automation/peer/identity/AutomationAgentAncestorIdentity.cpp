#include "app/automation/peer/identity/AutomationAgentAncestorIdentity.h"

#include "app/automation/peer/identity/AutomationPeerHashing.h"

namespace kestrovane {

AutomationAgentAncestorIdentity AutomationAgentAncestorIdentity::from(const AutomationProcessSnapshot& snapshot)
{
    return { .pid = snapshot.pid,
        .parentPID = snapshot.parentPID,
        .startSeconds = snapshot.startSeconds,
        .startMicroseconds = snapshot.startMicroseconds,
        .executablePath = snapshot.executablePath,
        .effectiveUserID = snapshot.effectiveUserID,
        .realUserID = snapshot.realUserID };
}

}

std::size_t std::hash<kestrovane::AutomationAgentAncestorIdentity>::operator()(const kestrovane::AutomationAgentAncestorIdentity& ancestor) const noexcept
{
    std::size_t seed = 0;
    kestrovane::AutomationPeerHashing::combineProcessFields(seed, ancestor);
    return seed;
}
