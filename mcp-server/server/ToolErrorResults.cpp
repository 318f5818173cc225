#include "mcp-server/server/ToolResults.h"

#include "mcp-server/bridge/RemoteError.h"
#include "mcp-server/server/SchemaValidator.h"
#include "mcp-server/server/TopLevelObject.h"
#include "mcp-server/strictjson/Compact.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

namespace kestrovane::mcpserver::server {

using common::ServerError;
using protocol::CallToolResult;
using protocol::TextContent;

namespace {

constexpr std::string_view outcomeUnknownDetails = "Do not retry automatically. The request may have reached Kestrovane. If the "
                                                   "helper returned an operationId, query status with it; otherwise inspect the "
                                                   "exact project, export or caption job, or destination before any new attempt.";
constexpr std::string_view readOnlyDetails = "This Kestrovane request is read-only, so a bounded retry of the same request is safe.";
constexpr std::string_view nothingDispatchedDetails = "Nothing was dispatched. Wait for an in-flight Kestrovane call to finish, then "
                                                      "retry this exact request.";

constexpr std::array<std::string_view, 4> readOnlyTools { "status", "list_styles", "inspect_project", "list_capture_targets" };
constexpr std::array<std::string_view, 2> toolsWithStatusAction { "export", "generate_captions" };
constexpr std::array<std::string_view, 3> uncertainRemoteCodes { "cancelled", "outcome_unknown", "bridge_closed" };

template<std::size_t Count>
bool contains(const std::array<std::string_view, Count>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string encoded(const nlohmann::json& object)
{
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json failureObject(std::string_view error)
{
    return { { "ok", false }, { "error", error } };
}

void setWhenPresent(nlohmann::json& object, const char* name, const std::optional<std::string>& value)
{
    if (value && !value->empty())
        object[name] = *value;
}

}

bool isReadOnlyCall(std::string_view tool, const CallerArguments& arguments)
{
    if (contains(readOnlyTools, tool))
        return true;
    if (!contains(toolsWithStatusAction, tool))
        return false;
    const auto action = arguments.find("action");
    return action != arguments.end() && action->second == "status";
}

void applyUncertainOutcomeClassification(nlohmann::json& object, std::string_view tool, const CallerArguments& arguments)
{
    const bool readOnly = isReadOnlyCall(tool, arguments);
    object["code"] = readOnly ? "invalid_response" : "outcome_unknown";
    object["details"] = readOnly ? readOnlyDetails : outcomeUnknownDetails;
}

void copyCallerIdentity(nlohmann::json& object, std::string_view tool, const CallerArguments& arguments)
{
    auto copy = [&](const std::string& from, const char* to) {
        const auto value = arguments.find(from);
        if (value != arguments.end() && !value->second.empty())
            object[to] = value->second;
    };
    copy("projectId", "projectId");
    copy("jobId", "jobId");
    if (tool == "status")
        copy("operationId", "operationId");
    copy("path", tool == "save_project" ? "destinationPath" : "path");
}

CallToolResult errorResult(std::string structured, const SchemaValidator& output)
{
    try {
        output.validate(structured);
    } catch (const ServerError&) {
        // The whole object as text, never the size notice: there is no structured content to point to.
        return { { TextContent { strictjson::compacted(structured) } }, std::nullopt, true };
    }
    std::string mirror = textMirror(structured);
    return { { TextContent { std::move(mirror) } }, std::move(structured), true };
}

CallToolResult encodedToolError(const nlohmann::json& object, const SchemaValidator& output)
{
    return errorResult(encoded(object), output);
}

CallToolResult toolErrorResult(std::string_view tool, const bridge::RemoteError& error, std::string_view arguments,
    const SchemaValidator& output)
{
    const auto caller = topLevelStrings(arguments);
    auto object = failureObject(error.remoteMessage());
    object["code"] = error.remoteCode();
    setWhenPresent(object, "details", error.remoteDetails());
    if (contains(uncertainRemoteCodes, error.remoteCode()))
        applyUncertainOutcomeClassification(object, tool, caller);
    copyCallerIdentity(object, tool, caller);
    if (const auto& identity = error.failureIdentity()) {
        setWhenPresent(object, "operationId", identity->operationId);
        setWhenPresent(object, "projectId", identity->projectId);
        setWhenPresent(object, "jobId", identity->jobId);
    }
    return encodedToolError(object, output);
}

CallToolResult concurrencyLimitResult(std::string_view tool, std::string_view arguments, const ServerError& error,
    const SchemaValidator& output)
{
    auto object = failureObject(error.text());
    object["code"] = "too_many_concurrent_requests";
    object["details"] = nothingDispatchedDetails;
    copyCallerIdentity(object, tool, topLevelStrings(arguments));
    return encodedToolError(object, output);
}

CallToolResult bridgeFailureResult(std::string_view tool, std::string_view arguments, const ServerError& error,
    const SchemaValidator& output)
{
    const auto caller = topLevelStrings(arguments);
    auto object = failureObject("Kestrovane's private MCP bridge did not return a terminal tool result: " + error.text());
    applyUncertainOutcomeClassification(object, tool, caller);
    copyCallerIdentity(object, tool, caller);
    return encodedToolError(object, output);
}

}
