#pragma once

#include "mcp-server/protocol/McpServer.h"
#include "mcp-server/protocol/ParamsMembers.h"

#include <string>

// The results of the requests the server answers itself, as JSON text.
namespace kestrovane::mcpserver::protocol::replies {

std::string initializeResult(const McpServer& server, const ParamsMembers& params);
std::string toolsListResult(const McpServer& server, const ParamsMembers& params);

}
