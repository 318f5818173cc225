#include "mcp-server/server/ToolResults.h"

#include "mcp-server/server/TopLevelObject.h"
#include "mcp-server/strictjson/JsonString.h"
#include "mcp-server/strictjson/TokenReader.h"
#include "platform/crypto/Base64.h"

#include <nlohmann/json.hpp>

namespace kestrovane::mcpserver::server {

using common::ServerError;
using protocol::CallToolResult;
using protocol::ImageContent;
using protocol::TextContent;
using strictjson::TokenReader;

namespace {

constexpr std::string_view imageMember = "imageBase64";
constexpr std::string_view unusableImageDetails = "Everything else Kestrovane reported is preserved in this result. This request "
                                                  "is read-only, so a bounded retry of the same request is safe.";

std::optional<ServerError> imageDecodingFailure(const std::optional<std::vector<std::uint8_t>>& bytes)
{
    if (!bytes)
        return ServerError::wrapping(std::string(imageMember) + " is not valid standard base64: ", ServerError(malformedBase64));
    if (bytes->empty())
        return ServerError(std::string(imageMember) + " decoded to zero bytes");
    if (bytes->size() > inlineImageLimit)
        return ServerError("the decoded image is " + std::to_string(bytes->size()) + " bytes, above this child's "
            + std::to_string(inlineImageLimit) + " byte image content limit");
    return std::nullopt;
}

}

std::optional<DeclaredImage> declaredInlineImage(std::string_view response)
{
    // Only views while scanning: the image text is decoded once, and only when the image is declared.
    std::optional<std::string_view> base64, mimeType;
    try {
        forEachTopLevelMember(response, [&](const std::string& name, std::string_view value) {
            if (value.front() != '"')
                return;
            if (name == imageMember)
                base64 = value;
            else if (name == "mimeType")
                mimeType = value;
        });
    } catch (const ServerError&) {
        return std::nullopt;
    }
    if (!base64 || !mimeType)
        return std::nullopt;
    std::string type = TokenReader::decodedString(*mimeType);
    if (!type.starts_with("image/"))
        return std::nullopt;
    return DeclaredImage { TokenReader::decodedString(*base64), std::move(type) };
}

DetachedImage detachInlineImage(const std::string& response)
{
    auto declared = declaredInlineImage(response);
    if (!declared)
        return { response, std::nullopt, std::nullopt };
    std::string rewritten;
    try {
        rewritten = rewriteTopLevelObject(response, { std::string(imageMember) });
    } catch (const ServerError&) {
        return { response, std::nullopt, std::nullopt };
    }
    const auto bytes = base64Decode(declared->base64);
    if (auto failure = imageDecodingFailure(bytes))
        return { std::move(rewritten), std::nullopt, std::move(failure) };
    // Sent as the canonical encoding of the bytes that were checked, whatever spelling came in.
    return { std::move(rewritten), ImageContent { base64Encode(*bytes), std::move(declared->mimeType) }, std::nullopt };
}

CallToolResult inlineImageResult(const std::string& response, const SchemaValidator& output)
{
    auto detached = detachInlineImage(response);
    if (detached.failure)
        return unusableInlineImageResult(detached.response, *detached.failure, output);
    CallToolResult result { { TextContent { textMirror(detached.response) } }, std::nullopt, false };
    if (detached.image)
        result.content.emplace_back(std::move(*detached.image));
    result.structuredContent = std::move(detached.response);
    return result;
}

CallToolResult unusableInlineImageResult(std::string_view response, const ServerError& error, const SchemaValidator& output)
{
    const std::string message = "Kestrovane returned an inline image this MCP child could not attach: " + error.text();
    const std::map<std::string, std::string> overrides { { "ok", "false" }, { "code", strictjson::jsonString("invalid_response") },
        { "error", strictjson::jsonString(message) }, { "details", strictjson::jsonString(unusableImageDetails) } };
    std::string rewritten;
    try {
        rewritten = rewriteTopLevelObject(response, { std::string(imageMember) }, overrides);
    } catch (const ServerError&) {
        const nlohmann::json object { { "ok", false }, { "code", "invalid_response" }, { "error", message },
            { "details", unusableImageDetails } };
        return encodedToolError(object, output);
    }
    return errorResult(std::move(rewritten), output);
}

}
