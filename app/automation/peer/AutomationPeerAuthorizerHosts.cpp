#include "app/automation/peer/AutomationPeerAuthorizer.h"

namespace kestrovane {

std::optional<AutomationPeerAuthorizer::AgentHost> AutomationPeerAuthorizer::agentHost(const std::vector<ProcessSnapshot>&,
    const AutomationAgentApprovalReader&, const CodeIdentityContext&)
{
    return std::nullopt;
}

std::optional<AutomationAgentHostIdentity> AutomationPeerAuthorizer::verifiedApplicationHostIdentity(const ProcessSnapshot&, const CodeIdentityContext&)
{
    return std::nullopt;
}

std::optional<std::string> AutomationPeerAuthorizer::outermostApplicationBundlePath(const std::string&)
{
    return std::nullopt;
}

std::optional<AutomationPeerAuthorizer::ApplicationBundleInfo> AutomationPeerAuthorizer::applicationBundleInfo(const std::string&, const std::string&)
{
    return std::nullopt;
}

}
