#include "app/automation/peer/approval/AutomationAgentApprovalReader.h"

#include "app/automation/peer/approval/AgentProgramApprovalReader.h"

namespace kestrovane {

std::optional<AutomationAgentKind> AutomationAgentApprovalReader::firstApproved(const ProcessHandle& process) const
{
    if (m_firstApproved)
        return m_firstApproved(process);
    for (auto kind : allCases<AutomationAgentKind>()) {
        if (approves(process, kind))
            return kind;
    }
    return std::nullopt;
}

const AutomationAgentApprovalReader& AutomationAgentApprovalReader::production()
{
    static const AgentProgramApprovalReader reader;
    return reader;
}

}
