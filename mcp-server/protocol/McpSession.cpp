#include "mcp-server/protocol/McpSession.h"

#include "mcp-server/common/Quoted.h"
#include "mcp-server/protocol/JsonRpcError.h"
#include "mcp-server/protocol/ParamsMembers.h"
#include "mcp-server/protocol/ServerReplies.h"

#include <algorithm>

namespace kestrovane::mcpserver::protocol {

McpSession::McpSession(const McpServer& server, Connection& connection)
    : m_server(server)
    , m_connection(connection)
{
}

McpSession::~McpSession()
{
    finish();
}

void McpSession::finish()
{
    {
        std::lock_guard lock(m_callsMutex);
        for (auto& [key, source] : m_calls)
            source.request_stop();
    }
    m_pool.waitForIdle();
}

std::optional<common::ServerError> McpSession::serve(std::stop_token stop)
{
    m_pool.submit([this, stop] { read(stop); });
    std::unique_lock lock(m_readingMutex);
    m_readingEnded.wait(lock, [this] { return m_readEnd.has_value(); });
    return *m_readEnd;
}

void McpSession::read(const std::stop_token& stop)
{
    std::optional<common::ServerError> failure;
    try {
        for (;;) {
            auto call = dispatch(m_connection.read({ stop, std::nullopt }));
            if (!call)
                continue;
            // The call is registered, so a cancellation read from here on finds it. With every worker
            // taken (by calls that repeat an id, which are not limited), the call waits its turn instead,
            // as the reading must never wait behind calls.
            if (m_pool.submitIfFree([this, stop] { read(stop); })) {
                call();
                return;
            }
            m_pool.submit(std::move(call));
        }
    } catch (const common::ServerError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = common::ServerError(error.what());
    }
    std::lock_guard lock(m_readingMutex);
    m_readEnd = std::move(failure);
    m_readingEnded.notify_all();
}

McpSession::Call McpSession::dispatch(const JsonRpcMessage& message)
{
    if (const auto* request = std::get_if<JsonRpcRequest>(&message))
        return answer(*request);
    if (const auto* notification = std::get_if<JsonRpcNotification>(&message))
        cancel(*notification);
    // This server sends no requests, so responses from the client answer nothing.
    return {};
}

McpSession::Call McpSession::answer(const JsonRpcRequest& request)
{
    if (request.method == "tools/call" && m_initialized)
        return startCall(request);
    respond(request.id, [&] { return resultOf(request); });
    return {};
}

std::string McpSession::resultOf(const JsonRpcRequest& request)
{
    if (request.method == "ping")
        return "{}";
    if (request.method == "initialize") {
        auto result = replies::initializeResult(m_server, ParamsMembers(request.params));
        // Served from here on, even before the client confirms with its initialized notification.
        m_initialized = true;
        return result;
    }
    if (!m_initialized)
        throw JsonRpcError(invalidRequestCode, "server not initialized");
    if (request.method == "tools/list")
        return replies::toolsListResult(m_server, ParamsMembers(request.params));
    throw JsonRpcError(methodNotFoundCode, "method not found: " + common::quoted(request.method));
}

McpSession::Call McpSession::startCall(const JsonRpcRequest& request)
{
    const ToolHandler* handler = nullptr;
    std::string arguments;
    try {
        const ParamsMembers params(request.params);
        const auto name = params.string("name").value_or("");
        const auto& tools = m_server.tools();
        const auto tool = std::find_if(tools.begin(), tools.end(), [&](const auto& each) { return each.tool.name == name; });
        if (tool == tools.end())
            throw JsonRpcError(invalidParamsCode, "unknown tool " + common::quoted(name));
        handler = &tool->handler;
        arguments = std::string(params.object("arguments").value_or("{}"));
    } catch (const JsonRpcError& error) {
        send(JsonRpcErrorResponse { request.id, error.code(), error.text() });
        return {};
    }
    std::multimap<std::string, std::stop_source>::iterator call;
    {
        std::lock_guard lock(m_callsMutex);
        call = m_calls.emplace(request.id.key(), std::stop_source());
    }
    return [this, id = request.id, handler, arguments = std::move(arguments), call] {
        respond(id, [&] { return encodeCallToolResult((*handler)(arguments, call->second.get_token())); });
        std::lock_guard lock(m_callsMutex);
        m_calls.erase(call);
    };
}

void McpSession::cancel(const JsonRpcNotification& notification)
{
    if (notification.method != "notifications/cancelled")
        return;
    std::string key;
    try {
        const auto requestId = ParamsMembers(notification.params).raw("requestId");
        if (!requestId)
            return;
        key = RequestId::fromJson(*requestId).key();
    } catch (const common::ServerError&) {
        return;
    }
    std::lock_guard lock(m_callsMutex);
    const auto [first, last] = m_calls.equal_range(key);
    for (auto call = first; call != last; ++call)
        call->second.request_stop();
}

void McpSession::respond(const RequestId& id, const std::function<std::string()>& produceResult)
{
    JsonRpcMessage response;
    try {
        response = JsonRpcResponse { id, produceResult() };
    } catch (const JsonRpcError& error) {
        response = JsonRpcErrorResponse { id, error.code(), error.text() };
    } catch (const std::exception& error) {
        response = JsonRpcErrorResponse { id, internalErrorCode, std::string("internal error: ") + error.what() };
    }
    send(response);
}

void McpSession::send(const JsonRpcMessage& message)
{
    try {
        m_connection.write({}, message);
    } catch (const std::exception& error) {
        {
            std::lock_guard lock(m_writeFailureMutex);
            if (!m_writeFailure) {
                const auto* serverError = dynamic_cast<const common::ServerError*>(&error);
                m_writeFailure = serverError ? *serverError : common::ServerError(error.what());
            }
        }
        // The session cannot go on without its output: closing makes the reading side fail and end the run.
        m_connection.close();
    }
}

std::optional<common::ServerError> McpSession::writeFailure() const
{
    std::lock_guard lock(m_writeFailureMutex);
    return m_writeFailure;
}

}
