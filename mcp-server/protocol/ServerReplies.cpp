#include "mcp-server/protocol/ServerReplies.h"

#include "mcp-server/protocol/JsonRpcError.h"
#include "mcp-server/protocol/JsonRpcMessage.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

namespace kestrovane::mcpserver::protocol::replies {

namespace {

// Newest first: a client asking for a version not listed gets the newest.
constexpr std::array<std::string_view, 4> supportedVersions { "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05" };

std::string negotiatedVersion(const ParamsMembers& params)
{
    const auto requested = params.string("protocolVersion");
    if (!requested)
        throw JsonRpcError(invalidParamsCode, "invalid params: missing \"protocolVersion\"");
    if (std::find(supportedVersions.begin(), supportedVersions.end(), *requested) != supportedVersions.end())
        return *requested;
    return std::string(supportedVersions.front());
}

std::string dumped(const nlohmann::ordered_json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string listedTool(const McpTool& tool)
{
    const auto& hints = tool.annotations;
    const nlohmann::ordered_json annotations { { "title", hints.title }, { "readOnlyHint", hints.readOnlyHint },
        { "destructiveHint", hints.destructiveHint }, { "idempotentHint", hints.idempotentHint },
        { "openWorldHint", hints.openWorldHint } };
    return "{\"name\":" + dumped(tool.name) + ",\"title\":" + dumped(tool.title) + ",\"description\":"
        + dumped(tool.description) + ",\"inputSchema\":" + tool.inputSchema + ",\"outputSchema\":" + tool.outputSchema
        + ",\"annotations\":" + dumped(annotations) + "}";
}

}

std::string initializeResult(const McpServer& server, const ParamsMembers& params)
{
    params.object("capabilities");
    params.object("clientInfo");
    const auto& identity = server.identity();
    nlohmann::ordered_json serverInfo { { "name", identity.name }, { "title", identity.title },
        { "version", identity.version }, { "description", identity.description } };
    if (identity.websiteUrl)
        serverInfo["websiteUrl"] = *identity.websiteUrl;
    const nlohmann::ordered_json result { { "protocolVersion", negotiatedVersion(params) },
        { "capabilities", { { "tools", { { "listChanged", false } } } } }, { "serverInfo", serverInfo },
        { "instructions", server.instructions() } };
    return dumped(result);
}

std::string toolsListResult(const McpServer& server, const ParamsMembers& params)
{
    // Every tool fits in the first page, so no cursor was ever handed out.
    if (params.raw("cursor"))
        throw JsonRpcError(invalidParamsCode, "invalid params: unknown cursor");
    std::string text = "{\"tools\":[";
    for (const auto& registered : server.tools()) {
        if (text.back() != '[')
            text += ',';
        text += listedTool(registered.tool);
    }
    return text + "]}";
}

}
