#include "app/automation/peer/approval/AutomationAgentApprovalReader.h"

#include "app/automation/peer/approval/AgentProgramApprovalReader.h"

namespace kestrovane {

const AutomationAgentApprovalReader& AutomationAgentApprovalReader::production()
{
    static const AgentProgramApprovalReader reader;
    return reader;
}

}
