#include "mcp-server/server/ToolCallHandler.h"

#include "mcp-server/bridge/BridgeErrors.h"
#include "mcp-server/bridge/RemoteError.h"
#include "mcp-server/common/Quoted.h"
#include "mcp-server/protocol/JsonRpcError.h"
#include "mcp-server/protocol/JsonRpcMessage.h"
#include "mcp-server/server/ArgumentSentence.h"
#include "mcp-server/server/Bridge.h"
#include "mcp-server/server/ToolResults.h"
#include "mcp-server/server/ToolServer.h"
#include "mcp-server/strictjson/DecodedValue.h"
#include "mcp-server/strictjson/Validate.h"
#include "platform/json/JsonSchemaGuards.h"

#include <nlohmann/json.hpp>

namespace kestrovane::mcpserver::server {

using common::ServerError;
using protocol::CallToolResult;
using protocol::JsonRpcError;

namespace {

std::optional<nlohmann::json> strictlyDecoded(const std::string& text)
{
    try {
        strictjson::validate(text);
        return strictjson::decodedValue(text);
    } catch (const ServerError&) {
        return std::nullopt;
    }
}

}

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
        // The validator's own words name its internals, not the tool's fields: the agent reads one
        // sentence about the first field the schema refuses. Arguments that are no strict JSON, or a NUL
        // in a value, keep our own check's sentence.
        const auto decoded = strictlyDecoded(arguments);
        if (!decoded || JsonSchemaGuards::nulPath(*decoded))
            throw JsonRpcError(protocol::invalidParamsCode, prefix + error.text());
        const auto sentence = argumentSentence(nlohmann::json::parse(m_tool.inputSchema, nullptr, false), *decoded);
        throw JsonRpcError(protocol::invalidParamsCode, prefix + sentence.value_or("the arguments do not match the tool's input schema") + ".");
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
