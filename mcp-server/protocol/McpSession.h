#pragma once

#include "mcp-server/protocol/Connection.h"
#include "mcp-server/protocol/McpServer.h"
#include "mcp-server/protocol/WorkerPool.h"

#include <atomic>
#include <condition_variable>
#include <functional>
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

    // Reads and dispatches messages until a read fails or the stop token stops, and returns that failure.
    // The reading runs on the session's workers, one read at a time and in order: a worker that reads a
    // tool call hands the reading on to another and runs the call itself, so that a call starts on the
    // thread that read it while the next message is read meanwhile.
    std::optional<common::ServerError> serve(std::stop_token stop);
    // Stops every call in flight and waits for each to finish. Idempotent.
    void finish();
    // The failure of the first write that did not go through, which ended the connection.
    std::optional<common::ServerError> writeFailure() const;

private:
    using Call = std::function<void()>;

    void read(const std::stop_token& stop);
    // The call that the message starts, to be run once the reading has been handed on; none for the rest.
    Call dispatch(const JsonRpcMessage& message);
    Call answer(const JsonRpcRequest& request);
    std::string resultOf(const JsonRpcRequest& request);
    Call startCall(const JsonRpcRequest& request);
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
    std::mutex m_readingMutex;
    std::condition_variable m_readingEnded;
    // Set once the reading has ended, with the failure that ended it.
    std::optional<std::optional<common::ServerError>> m_readEnd;
    // Each call holds a worker, and the reading one more.
    WorkerPool m_pool { maximumConcurrentCalls + 1 };
};

}
