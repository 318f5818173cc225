#pragma once

#include "mcp-server/protocol/Connection.h"
#include "mcp-server/protocol/McpTool.h"

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrovane::mcpserver::protocol {

struct ServerIdentity {
    std::string name;
    std::string title;
    std::string version;
    std::string description;
    std::optional<std::string> websiteUrl;
    bool operator==(const ServerIdentity&) const = default;
};

inline constexpr std::size_t maximumConcurrentCalls = 64;

// The MCP server side of one session: the handshake, pings, the tool list and tool calls, each call on a
// thread of its own (the one that read it) so that none waits behind another.
class McpServer {
public:
    McpServer(ServerIdentity identity, std::string instructions);

    // Throws common::ServerError for a tool whose name is already registered.
    void addTool(McpTool tool, ToolHandler handler);

    // Serves the connection until a read fails or the stop token stops; then stops and finishes every
    // call in flight and closes the connection. Throws the error of a write that failed, which ends the
    // connection, or else the read error unless it is the end of input.
    void run(Connection& connection, std::stop_token stop);

    struct RegisteredTool {
        McpTool tool;
        ToolHandler handler;
    };
    const ServerIdentity& identity() const { return m_identity; }
    const std::string& instructions() const { return m_instructions; }
    const std::vector<RegisteredTool>& tools() const { return m_tools; }

private:
    ServerIdentity m_identity;
    std::string m_instructions;
    std::vector<RegisteredTool> m_tools;
};

}
