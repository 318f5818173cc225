#include "contract/AutomationMCPTools.h"

namespace kestrovane::AutomationMCPTools {

const ToolList& editingAndExportTools()
{
    static const ToolList tools;
    return tools;
}

}
