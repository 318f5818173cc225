#include "contract/AutomationMCPTools.h"

#include <set>

namespace kestrovane::AutomationMCPTools {

const ToolList& all()
{
    static const ToolList tools = [] {
        ToolList joined;
        for (const ToolList* group : { &captureAndProjectTools(), &editingAndExportTools(), &historyTools(),
                 &videoAnnotationTools(), &captionEditingTools(), &captionJobTools() })
            joined.insert(joined.end(), group->begin(), group->end());
        return joined;
    }();
    return tools;
}

bool hasCompleteToolCoverage(const ToolList& tools)
{
    auto names = allCases<AutomationMCPToolName>();
    if (tools.size() != names.size())
        return false;
    std::set<AutomationMCPToolName> present;
    for (const auto& tool : tools)
        present.insert(tool.name);
    return present == std::set<AutomationMCPToolName>(names.begin(), names.end());
}

bool hasUniqueNames(const ToolList& tools)
{
    std::set<AutomationMCPToolName> names;
    for (const auto& tool : tools)
        names.insert(tool.name);
    return names.size() == tools.size();
}

bool hasCompleteWireCoverage(const ToolList& tools)
{
    std::vector<AutomationWireCommand> listed;
    for (const auto& tool : tools)
        listed.insert(listed.end(), tool.wireCommands.begin(), tool.wireCommands.end());
    auto commands = allCases<AutomationWireCommand>();
    if (listed.size() != commands.size())
        return false;
    return std::set<AutomationWireCommand>(listed.begin(), listed.end())
        == std::set<AutomationWireCommand>(commands.begin(), commands.end());
}

}
