#include "app/automation/peer/approval/AutomationAgentApprovalReader.h"

#include "app/automation/peer/approval/AgentProgramApprovalReader.h"

namespace kestrovane {

std::optional<AutomationAgentKind> AutomationAgentApprovalReader::firstApproved(const ProcessHandle& process) const
{
    if (m_firstApproved)
        return m_firstApproved(process, nullptr);
    for (auto kind : allCases<AutomationAgentKind>()) {
        if (approves(process, kind))
            return kind;
    }
    return std::nullopt;
}

std::optional<AutomationAgentKind> AutomationAgentApprovalReader::firstApproved(const ProcessHandle& process, const ProcessFacts& read) const
{
    if (m_firstApproved)
        return m_firstApproved(process, &read);
    return firstApproved(process);
}

const AutomationAgentApprovalReader& AutomationAgentApprovalReader::production()
{
    static const AgentProgramApprovalReader reader;
    return reader;
}

}
