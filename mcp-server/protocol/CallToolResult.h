#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrovane::mcpserver::protocol {

struct TextContent {
    std::string text;
    bool operator==(const TextContent&) const = default;
};

// Image data is base64 text.
struct ImageContent {
    std::string data;
    std::string mimeType;
    bool operator==(const ImageContent&) const = default;
};

using ContentBlock = std::variant<TextContent, ImageContent>;

struct CallToolResult {
    std::vector<ContentBlock> content;
    // Raw JSON text, spliced into the answer unchanged.
    std::optional<std::string> structuredContent;
    bool isError = false;
    bool operator==(const CallToolResult&) const = default;
};

// The result as the JSON text of a "tools/call" answer.
std::string encodeCallToolResult(const CallToolResult& result);

}
