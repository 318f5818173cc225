#include "mcp-server/server/ToolCallHandler.h"

#include "mcp-server/bridge/BridgeErrors.h"
#include "mcp-server/bridge/RemoteError.h"
#include "mcp-server/common/Quoted.h"
#include "mcp-server/protocol/JsonRpcError.h"
#include "mcp-server/protocol/JsonRpcMessage.h"
#include "mcp-server/server/ArgumentHint.h"
#include "mcp-server/server/Bridge.h"
#include "mcp-server/server/ToolResults.h"
#include "mcp-server/server/ToolServer.h"

namespace kestrovane::mcpserver::server {

using common::ServerError;
using protocol::CallToolResult;
using protocol::JsonRpcError;

ToolCallHandler::ToolCallHandler(contract::Tool tool, SchemaValidator input, SchemaValidator output,
    std::shared_ptr<Bridge> bridge, ConsentRetryPolicy policy)
    : m_tool(std::move(tool))
    , m_input(std::move(input))
    , m_output(std::move(output))
    , m_bridge(std::move(bridge))
    , m_policy(policy.withDefaults())
{
}

CallToolResult ToolCallHandler::operator()(const std::string& given, std::stop_token stop) const
{
    const std::string arguments = given.empty() ? "{}" : given;
    validateArguments(arguments);
    std::optional<std::chrono::steady_clock::time_point> consentDeadline;
    for (;;) {
        CallToolResult result = attempt(arguments, stop);
        if (!isRetryableConsentResult(result))
            return result;
        // The window runs from the first consent answer, so a slow first dispatch does not shorten it.
        if (!consentDeadline)
            consentDeadline = std::chrono::steady_clock::now() + m_policy.window;
        if (!waitForConsentRetry(stop, *consentDeadline, m_policy.interval))
            return result;
    }
}

void ToolCallHandler::validateArguments(const std::string& arguments) const
{
    try {
        m_input.validate(arguments);
    } catch (const ServerError& error) {
        const std::string prefix = "invalid arguments for Kestrovane tool " + common::quoted(m_tool.name) + ": ";
        // The validator tells every shape's failure of a union; the one that matters is enough.
        if (auto problem = argumentProblem(m_tool.inputSchema, arguments); !problem.empty())
            throw JsonRpcError(protocol::invalidParamsCode, prefix + problem);
        std::string message = prefix + error.text();
        if (const auto hint = argumentHint(m_tool.inputSchema, arguments); !hint.empty())
            message += " (" + hint + ")";
        throw JsonRpcError(protocol::invalidParamsCode, std::move(message));
    }
}

CallToolResult ToolCallHandler::attempt(const std::string& arguments, std::stop_token stop) const
{
    std::string payload;
    try {
        payload = m_bridge->call({ stop, std::nullopt }, m_tool.name, arguments);
    } catch (const bridge::RemoteError& error) {
        return toolErrorResult(m_tool.name, error, arguments, m_output);
    } catch (const ServerError& error) {
        if (error.is(bridge::requestTooLarge))
            throw JsonRpcError(protocol::invalidParamsCode, error.text());
        if (error.is(bridge::tooManyRequests))
            return concurrencyLimitResult(m_tool.name, arguments, error, m_output);
        return bridgeFailureResult(m_tool.name, arguments, error, m_output);
    } catch (const std::exception& error) {
        return bridgeFailureResult(m_tool.name, arguments, ServerError(error.what()), m_output);
    }
    try {
        return decodeOutcome(payload, m_output);
    } catch (const ServerError& error) {
        return bridgeFailureResult(m_tool.name, arguments, error, m_output);
    }
}

}
