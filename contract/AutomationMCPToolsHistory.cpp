#include "contract/AutomationMCPTools.h"

namespace kestrovane::AutomationMCPTools {

const ToolList& historyTools()
{
    static const ToolList tools;
    return tools;
}

}
