#pragma once

#include "contract/AutomationJSONValue.h"
#include "contract/AutomationMCPTools.h"

#include <optional>
#include <string_view>

namespace kestrovane::mcp {

// The tools as the MCP server learns them: the contract snapshot the parent answers on every contract
// request of the private bridge.
namespace KestrovaneToolRegistry {

inline constexpr std::string_view contractVersion = "1";

const AutomationMCPTools::ToolList& definitions();

// The first tool, in the contract's order (or the given list's), that lists the command.
std::optional<AutomationMCPToolName> firstTool(AutomationWireCommand listing);
std::optional<AutomationMCPToolName> firstTool(AutomationWireCommand listing, const AutomationMCPTools::ToolList& tools);

// {"contractVersion", "implementationVersion", "tools"}, each tool with its name, texts, advertised
// schemas, all four hints and its wire commands, but never the stricter validation schema. Throws
// KestrovaneBridgeError (invalid_response) for an incomplete contract or an invalid version. The
// one-argument form describes the compiled contract; the other the given tool list.
AutomationJSONValue contractSnapshot(std::string_view implementationVersion);
AutomationJSONValue contractSnapshot(std::string_view implementationVersion, const AutomationMCPTools::ToolList& tools);

}

}
