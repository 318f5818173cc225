#pragma once

#include "mcp-server/common/CallContext.h"
#include "mcp-server/protocol/McpServer.h"
#include "mcp-server/server/ConsentRetryPolicy.h"

#include <chrono>
#include <memory>
#include <stop_token>
#include <string_view>

namespace kestrovane::mcpserver::contract {
struct Tool;
}

// The MCP server made from the parent's contract: one tool per contract tool, each call validated,
// forwarded and, while the user has not yet answered the consent prompt, asked again.
namespace kestrovane::mcpserver::server {

class Bridge;

inline constexpr std::chrono::seconds contractLoadLimit { 5 };

// Throws common::ServerError: the contract's loading failure wrapped, the snapshot's and the schemas'
// errors as they are, a registration failure wrapped. loadLimit bounds the wait for the contract.
std::unique_ptr<protocol::McpServer> newWithConsentRetryPolicy(const common::CallContext& context, std::shared_ptr<Bridge> bridge,
    ConsentRetryPolicy policy, std::chrono::steady_clock::duration loadLimit = contractLoadLimit);

// Registers the tool; a refusal of the library is thrown as "register Kestrovane tool %q: %v".
void addTool(protocol::McpServer& server, protocol::McpTool tool, protocol::ToolHandler handler);

// The identity the agent sees for a contract of this implementation version; an empty web address is
// left out.
protocol::ServerIdentity serverIdentity(const std::string& implementationVersion, std::string_view websiteUrl);
// The MCP tool for a contract tool: its schemas as raw contract JSON, every hint stated.
protocol::McpTool mcpTool(const contract::Tool& tool);

// An error result whose structured content says the application is waiting for the user's consent.
bool isRetryableConsentResult(const protocol::CallToolResult& result);

// Waits for the shorter of the interval and the time left; whether to ask again. The stop token ends
// the wait at once, with no.
bool waitForConsentRetry(std::stop_token stop, std::chrono::steady_clock::time_point deadline,
    std::chrono::steady_clock::duration interval);

}
