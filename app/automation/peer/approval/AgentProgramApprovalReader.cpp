#include "app/automation/peer/approval/AgentProgramApprovalReader.h"

#include "app/setup/registration/AgentProgramTrust.h"

namespace kestrovane {

AgentProgramApprovalReader::AgentProgramApprovalReader()
    : AutomationAgentApprovalReader(runsAgentProgram)
{
}

bool AgentProgramApprovalReader::runsAgentProgram(const ProcessHandle& process, AutomationAgentKind kind)
{
    // The two enumerations name the same agents by the same raw values.
    auto agent = enumFromRawValue<AutomationMCPRegistration::Agent>(rawValue(kind));
    return agent && AutomationMCPRegistration::isTrustedDynamicCLI(process, *agent);
}

}
