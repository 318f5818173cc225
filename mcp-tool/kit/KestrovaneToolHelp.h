#pragma once

#include "contract/AutomationMCPTools.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrovane::mcp {

// The texts of the tools and help modes, made from the compiled contract alone so that they work
// without the application: the machine-readable tool list, and the usage or one tool's help for people.
// The forms taking a tool list describe that list instead of the contract's.
namespace KestrovaneToolHelp {

// The three command forms line up under each other; the tool lines follow "Tools:".
inline constexpr std::string_view usage = "usage: kestrovane-mcp call <tool> [json|-]\n"
                                          "       kestrovane-mcp tools\n"
                                          "       kestrovane-mcp help <tool>\n"
                                          "\n"
                                          "Omitted arguments mean {}. Use - to read one JSON object from stdin.\n"
                                          "Calls use the same typed validation and session approval as MCP.\n"
                                          "Keep returned operationId/projectId/jobId values for recovery; never blindly retry a mutation.\n"
                                          "\n"
                                          "Tools:\n";

// One compact line {"tools":[{"description","name","title"},...]} in the list's order: no schemas, no
// hints. Text that is not UTF-8 fails as an invalid response.
std::string tools();
std::string tools(const AutomationMCPTools::ToolList&);

// Without a name the usage and one line per tool, with no line feed after the last. With one, that
// tool's help: its texts and both schemas, indented with sorted keys. A name that is not exactly a
// tool's wire name fails with "tool_not_found".
std::string help(const std::optional<std::string>& toolName = std::nullopt);
std::string help(const std::optional<std::string>& toolName, const AutomationMCPTools::ToolList&);

}

}
