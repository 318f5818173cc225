#pragma once

#include "mcp-server/common/CallContext.h"

#include <string>
#include <string_view>

namespace kestrovane::mcpserver::bridge {
class Client;
}

namespace kestrovane::mcpserver::server {

// What the tool server needs of its parent. Failures are thrown as the bridge client throws them: a
// bridge::RemoteError for a failure answer, the fixed errors of BridgeErrors.h by identity, anything else
// as a common::ServerError. Implementations are safe for concurrent calls.
class Bridge {
public:
    virtual ~Bridge() = default;

    // The raw JSON payload of a "call" answer.
    virtual std::string call(const common::CallContext& context, std::string_view toolName, std::string_view arguments) = 0;
    // The raw JSON payload of the "contract" answer.
    virtual std::string contract(const common::CallContext& context) = 0;
};

// The bridge client as the tool server's Bridge; the client must outlive it.
class ClientBridge final : public Bridge {
public:
    explicit ClientBridge(bridge::Client& client);

    std::string call(const common::CallContext& context, std::string_view toolName, std::string_view arguments) override;
    std::string contract(const common::CallContext& context) override;

private:
    bridge::Client& m_client;
};

}
