#include "contract/AutomationMCPTools.h"

namespace kestrovane::AutomationMCPTools {

const ToolList& captionJobTools()
{
    static const ToolList tools;
    return tools;
}

}
