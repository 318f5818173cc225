#include "mcp-server/protocol/CallToolResult.h"

#include <nlohmann/json.hpp>

namespace kestrovane::mcpserver::protocol {

namespace {

struct BlockEncoder {
    nlohmann::ordered_json operator()(const TextContent& block) const
    {
        return { { "type", "text" }, { "text", block.text } };
    }
    nlohmann::ordered_json operator()(const ImageContent& block) const
    {
        return { { "type", "image" }, { "data", block.data }, { "mimeType", block.mimeType } };
    }
};

}

std::string encodeCallToolResult(const CallToolResult& result)
{
    auto content = nlohmann::ordered_json::array();
    for (const auto& block : result.content)
        content.push_back(std::visit(BlockEncoder {}, block));
    std::string text = "{\"content\":" + content.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (result.structuredContent)
        text += ",\"structuredContent\":" + *result.structuredContent;
    return text + ",\"isError\":" + (result.isError ? "true}" : "false}");
}

}
