#include "app/automation/peer/AutomationAgentApprovalReader.h"

#include "app/automation/peer/AgentProgramApprovalReader.h"

namespace kestrovane {

const AutomationAgentApprovalReader& AutomationAgentApprovalReader::production()
{
    static const AgentProgramApprovalReader reader;
    return reader;
}

}
