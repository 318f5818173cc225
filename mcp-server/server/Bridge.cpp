#include "mcp-server/server/Bridge.h"

#include "mcp-server/bridge/Client.h"

namespace kestrovane::mcpserver::server {

ClientBridge::ClientBridge(bridge::Client& client)
    : m_client(client)
{
}

std::string ClientBridge::call(const common::CallContext& context, std::string_view toolName, std::string_view arguments)
{
    return m_client.call(context, toolName, arguments);
}

std::string ClientBridge::contract(const common::CallContext& context)
{
    return m_client.contract(context);
}

}
