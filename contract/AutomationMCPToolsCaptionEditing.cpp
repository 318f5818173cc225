#include "contract/AutomationMCPTools.h"

namespace kestrovane::AutomationMCPTools {

const ToolList& captionEditingTools()
{
    static const ToolList tools;
    return tools;
}

}
