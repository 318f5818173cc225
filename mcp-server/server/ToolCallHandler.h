#pragma once

#include "mcp-server/contract/Snapshot.h"
#include "mcp-server/protocol/CallToolResult.h"
#include "mcp-server/server/ConsentRetryPolicy.h"
#include "mcp-server/server/SchemaValidator.h"

#include <memory>
#include <stop_token>
#include <string>

namespace kestrovane::mcpserver::server {

class Bridge;

// The handler of one tool's calls. It holds only what every call reads and nothing of any call, so the
// library may run it for many calls at once.
class ToolCallHandler {
public:
    ToolCallHandler(contract::Tool tool, SchemaValidator input, SchemaValidator output, std::shared_ptr<Bridge> bridge,
        ConsentRetryPolicy policy);

    // Throws protocol::JsonRpcError for the caller's own mistakes, which reach nobody else.
    protocol::CallToolResult operator()(const std::string& arguments, std::stop_token stop) const;

private:
    void validateArguments(const std::string& arguments) const;
    protocol::CallToolResult attempt(const std::string& arguments, std::stop_token stop) const;

    contract::Tool m_tool;
    SchemaValidator m_input;
    SchemaValidator m_output;
    std::shared_ptr<Bridge> m_bridge;
    ConsentRetryPolicy m_policy;
};

}
