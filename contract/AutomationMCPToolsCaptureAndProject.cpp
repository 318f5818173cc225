#include "contract/AutomationMCPTools.h"

namespace kestrovane::AutomationMCPTools {

const ToolList& captureAndProjectTools()
{
    static const ToolList tools;
    return tools;
}

}
