#include "contract/AutomationContractRegistry.h"

namespace kestrovane::AutomationContractRegistry {

const AutomationMCPTools::ToolList& tools()
{
    return AutomationMCPTools::all();
}

const std::vector<AutomationWireCommand>& wireCommands()
{
    static const std::vector<AutomationWireCommand> commands = [] {
        auto cases = allCases<AutomationWireCommand>();
        return std::vector<AutomationWireCommand>(cases.begin(), cases.end());
    }();
    return commands;
}

const std::map<AutomationWireCommand, AutomationWireCommandMetadata>& wireMetadata()
{
    static const std::map<AutomationWireCommand, AutomationWireCommandMetadata> table = [] {
        std::map<AutomationWireCommand, AutomationWireCommandMetadata> built;
        for (auto command : wireCommands())
            built.emplace(command, kestrovane::metadata(command));
        return built;
    }();
    return table;
}

const AutomationMCPToolDefinition* tool(AutomationMCPToolName named)
{
    for (const auto& definition : tools()) {
        if (definition.name == named)
            return &definition;
    }
    return nullptr;
}

AutomationWireCommandMetadata metadata(AutomationWireCommand command)
{
    return wireMetadata().at(command);
}

bool isComplete()
{
    return isComplete(tools());
}

bool isComplete(const AutomationMCPTools::ToolList& definitions)
{
    return AutomationMCPTools::hasCompleteToolCoverage(definitions) && AutomationMCPTools::hasUniqueNames(definitions)
        && AutomationMCPTools::hasCompleteWireCoverage(definitions);
}

}
