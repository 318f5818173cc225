#include "app/automation/peer/approval/AgentProgramApprovalReader.h"

#include "app/setup/registration/AgentProgramTrust.h"

#include <vector>

namespace kestrovane {

namespace {

using Agent = AutomationMCPRegistration::Agent;

// The two enumerations name the same agents by the same raw values.
std::optional<Agent> agentOf(AutomationAgentKind kind)
{
    return enumFromRawValue<Agent>(rawValue(kind));
}

}

AgentProgramApprovalReader::AgentProgramApprovalReader()
    : AutomationAgentApprovalReader(runsAgentProgram, agentProgramRun)
{
}

bool AgentProgramApprovalReader::runsAgentProgram(const ProcessHandle& process, AutomationAgentKind kind)
{
    auto agent = agentOf(kind);
    return agent && AutomationMCPRegistration::isTrustedDynamicCLI(process, *agent);
}

std::optional<AutomationAgentKind> AgentProgramApprovalReader::agentProgramRun(const ProcessHandle& process, const ProcessFacts* read)
{
    std::vector<Agent> agents;
    for (auto kind : allCases<AutomationAgentKind>()) {
        if (auto agent = agentOf(kind))
            agents.push_back(*agent);
    }
    auto agent = read ? AutomationMCPRegistration::trustedDynamicCLIAgent(process, *read, agents)
                      : AutomationMCPRegistration::trustedDynamicCLIAgent(process, agents);
    if (!agent)
        return std::nullopt;
    return enumFromRawValue<AutomationAgentKind>(rawValue(*agent));
}

}
