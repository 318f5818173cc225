#include "mcp-server/protocol/McpServer.h"

#include "mcp-server/common/Quoted.h"
#include "mcp-server/protocol/McpSession.h"

namespace kestrovane::mcpserver::protocol {

McpServer::McpServer(ServerIdentity identity, std::string instructions)
    : m_identity(std::move(identity))
    , m_instructions(std::move(instructions))
{
}

void McpServer::addTool(McpTool tool, ToolHandler handler)
{
    // A call names its tool, so a second tool of the same name could never be reached.
    for (const auto& registered : m_tools) {
        if (registered.tool.name == tool.name)
            throw common::ServerError("duplicate tool name " + common::quoted(tool.name));
    }
    m_tools.push_back({ std::move(tool), std::move(handler) });
}

void McpServer::run(Connection& connection, std::stop_token stop)
{
    std::optional<common::ServerError> failure;
    {
        McpSession session(*this, connection);
        failure = session.serve(stop);
        session.finish();
        // A failed write closed the connection, so the read's own failure only follows from it.
        if (auto writeFailure = session.writeFailure())
            failure = std::move(writeFailure);
    }
    connection.close();
    if (failure && !failure->is(common::endOfStream))
        throw *failure;
}

}
