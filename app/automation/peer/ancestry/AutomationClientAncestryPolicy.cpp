#include "app/automation/peer/ancestry/AutomationClientAncestryPolicy.h"

namespace kestrovane::AutomationClientAncestryPolicy {

namespace {

bool isBelowHost(AutomationProcessTrust trust)
{
    return trust == AutomationProcessTrust::approvedClient || trust == AutomationProcessTrust::approvedSystemIntermediate
        || trust == AutomationProcessTrust::approvedSameUserIntermediate;
}

bool isHost(AutomationProcessTrust trust)
{
    return trust == AutomationProcessTrust::approvedClientAndInteractiveHost || trust == AutomationProcessTrust::approvedInteractiveHost;
}

}

bool authorizes(const std::vector<AutomationProcessTrust>& chain)
{
    // The shape leaves exactly two places after the run below the host: the host, then the root.
    std::size_t index = 0;
    bool hasClient = false;
    for (; index < chain.size() && isBelowHost(chain[index]); ++index)
        hasClient = hasClient || chain[index] == AutomationProcessTrust::approvedClient;
    if (chain.size() != index + 2 || !isHost(chain[index]) || chain[index + 1] != AutomationProcessTrust::approvedSystemRoot)
        return false;
    return hasClient || chain[index] == AutomationProcessTrust::approvedClientAndInteractiveHost;
}

}
