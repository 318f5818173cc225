#include "mcp-tool/kit/KestrovaneToolRegistry.h"

#include "contract/AutomationContractRegistry.h"
#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/KestrovaneMCPImplementationVersion.h"

#include <algorithm>
#include <string>

namespace kestrovane::mcp::KestrovaneToolRegistry {

namespace {

using Object = AutomationJSONValue::Object;

AutomationJSONValue toolObject(const AutomationMCPToolDefinition& tool)
{
    AutomationJSONValue::Array commands;
    for (AutomationWireCommand command : tool.wireCommands)
        commands.emplace_back(std::string(rawValue(command)));
    const AutomationMCPToolAnnotations& hints = tool.annotations;
    return Object {
        { "name", std::string(rawValue(tool.name)) },
        { "title", tool.title },
        { "description", tool.description },
        { "inputSchema", tool.inputSchema },
        { "outputSchema", tool.outputSchema },
        { "annotations",
            Object { { "readOnlyHint", hints.readOnlyHint }, { "destructiveHint", hints.destructiveHint },
                { "idempotentHint", hints.idempotentHint }, { "openWorldHint", hints.openWorldHint } } },
        { "wireCommands", std::move(commands) },
    };
}

}

const AutomationMCPTools::ToolList& definitions()
{
    return AutomationContractRegistry::tools();
}

std::optional<AutomationMCPToolName> firstTool(AutomationWireCommand listing)
{
    return firstTool(listing, definitions());
}

std::optional<AutomationMCPToolName> firstTool(AutomationWireCommand listing, const AutomationMCPTools::ToolList& tools)
{
    for (const AutomationMCPToolDefinition& tool : tools) {
        if (std::ranges::find(tool.wireCommands, listing) != tool.wireCommands.end())
            return tool.name;
    }
    return std::nullopt;
}

AutomationJSONValue contractSnapshot(std::string_view implementationVersion)
{
    return contractSnapshot(implementationVersion, definitions());
}

AutomationJSONValue contractSnapshot(std::string_view implementationVersion, const AutomationMCPTools::ToolList& tools)
{
    using Code = KestrovaneBridgeError::Code;
    if (!AutomationContractRegistry::isComplete(tools))
        throw KestrovaneBridgeError(Code::invalidResponse, "Kestrovane's Automation contract is incomplete.");
    const std::optional<std::string> version = KestrovaneMCPImplementationVersion::validated(std::string(implementationVersion));
    if (!version)
        throw KestrovaneBridgeError(Code::invalidResponse, "Kestrovane's verified app has an invalid implementation version.");
    AutomationJSONValue::Array described;
    for (const AutomationMCPToolDefinition& tool : tools)
        described.push_back(toolObject(tool));
    return Object { { "contractVersion", std::string(contractVersion) }, { "implementationVersion", *version }, { "tools", std::move(described) } };
}

}
