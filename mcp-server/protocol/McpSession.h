#pragma once

#include "mcp-server/protocol/Connection.h"
#include "mcp-server/protocol/McpServer.h"
#include "mcp-server/protocol/WorkerPool.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace kestrovane::mcpserver::protocol {

// The state of one run of the server over one connection.
class McpSession {
public:
    McpSession(const McpServer& server, Connection& connection);
    ~McpSession();

    void dispatch(const JsonRpcMessage& message);
    // Stops every call in flight and waits for each to finish. Idempotent.
    void finish();
    // The failure of the first write that did not go through, which ended the connection.
    std::optional<common::ServerError> writeFailure() const;

private:
    void answer(const JsonRpcRequest& request);
    std::string resultOf(const JsonRpcRequest& request);
    void startCall(const JsonRpcRequest& request);
    void cancel(const JsonRpcNotification& notification);
    void respond(const RequestId& id, const std::function<std::string()>& produceResult);
    void send(const JsonRpcMessage& message);

    const McpServer& m_server;
    Connection& m_connection;
    std::atomic<bool> m_initialized = false;
    std::mutex m_callsMutex;
    // Several calls may share an id; each keeps its own stop source.
    std::multimap<std::string, std::stop_source> m_calls;
    mutable std::mutex m_writeFailureMutex;
    std::optional<common::ServerError> m_writeFailure;
    WorkerPool m_pool { maximumConcurrentCalls };
};

}
