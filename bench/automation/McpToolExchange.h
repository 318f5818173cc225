#pragma once

#include "mcp-tool/tests/ToolProcess.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace kestrovane::bench {

// The MCP server refuses more than 256 messages a second; calls start at most this often, as an agent
// that waits for each answer and then thinks does.
constexpr auto callSpacing = std::chrono::milliseconds(5);

// One JSON-RPC request to `kestrovane-mcp mcp` on its standard input and its answer, which must be the
// next line of its output and a result that is no tool error: empty when it was, else what came.
std::string exchange(mcp::test::ToolProcess& tool, int id, const std::string& method, const nlohmann::json& params);

// An MCP session as an agent opens one: initialize, the initialized notice and the list of tools
// (requests 0 and 1). Empty when it opened, else what went wrong.
std::string openSession(mcp::test::ToolProcess& tool);

// The parameters of a tools/call of `status`.
nlohmann::json statusCall();

}
