#include "app/automation/peer/AutomationAgentApprovalReader.h"

namespace kestrovane {

const AutomationAgentApprovalReader& AutomationAgentApprovalReader::production()
{
    static const AutomationAgentApprovalReader reader([](const ProcessHandle&, AutomationAgentKind) { return false; });
    return reader;
}

}
