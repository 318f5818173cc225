#include "contract/AutomationMCPTools.h"

namespace kestrovane::AutomationMCPTools {

const ToolList& videoAnnotationTools()
{
    static const ToolList tools;
    return tools;
}

}
