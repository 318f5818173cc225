#pragma once

#include "app/automation/peer/approval/AutomationAgentApprovalReader.h"

namespace kestrovane {

// The production approval of coding agents: a running process is an approved agent of a kind when it
// runs that agent's own program (AutomationMCPRegistration::isTrustedDynamicCLI). Nothing is
// remembered, so a program replaced since the last question is judged afresh.
class AgentProgramApprovalReader final : public AutomationAgentApprovalReader {
public:
    AgentProgramApprovalReader();

    static bool runsAgentProgram(const ProcessHandle&, AutomationAgentKind);
    // The first kind, in declaration order, whose program the process runs, judged on one read of it:
    // the caller's read through the pin when given, else one made here.
    static std::optional<AutomationAgentKind> agentProgramRun(const ProcessHandle&, const ProcessFacts* read);
};

}
