#pragma once

#include "mcp-server/protocol/CallToolResult.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace kestrovane::mcpserver::protocol {

struct ToolAnnotations {
    std::string title;
    bool readOnlyHint = false;
    bool destructiveHint = false;
    bool idempotentHint = false;
    bool openWorldHint = false;
    bool operator==(const ToolAnnotations&) const = default;
};

// Schemas are raw JSON text, listed exactly as given.
struct McpTool {
    std::string name;
    std::string title;
    std::string description;
    std::string inputSchema;
    std::string outputSchema;
    ToolAnnotations annotations;
    bool operator==(const McpTool&) const = default;
};

// The handler gets the arguments as compact JSON text ("{}" when the call had none) and a token that stops
// when the call is cancelled or the session ends. It returns a result or throws JsonRpcError.
using ToolHandler = std::function<CallToolResult(const std::string& arguments, std::stop_token stop)>;

}
