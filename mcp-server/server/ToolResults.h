#pragma once

#include "mcp-server/common/ServerError.h"
#include "mcp-server/protocol/CallToolResult.h"

#include <cstddef>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane::mcpserver::bridge {
class RemoteError;
}

// Every tool result the server hands to the agent: the application's answers after they are checked, and
// the error objects made here, each saying whether a retry of the same request is safe.
namespace kestrovane::mcpserver::server {

class SchemaValidator;

inline constexpr std::size_t textMirrorLimit = 1048576;
inline constexpr std::size_t inlineImageLimit = 8388608;

inline constexpr common::ErrorIdentity malformedBase64 { "the text is not padded base64 of the standard alphabet" };

// The parent's "call" payload, checked and shaped; throws common::ServerError for a payload that cannot
// be passed on, which the caller turns into a bridge-failure result.
protocol::CallToolResult decodeOutcome(std::string_view payload, const SchemaValidator& output);

// Each error result is checked against the tool's output schema: one that the schema refuses goes out as
// text alone, since clients that enforce the schema would refuse the whole result otherwise.
protocol::CallToolResult toolErrorResult(std::string_view tool, const bridge::RemoteError& error, std::string_view arguments,
    const SchemaValidator& output);
protocol::CallToolResult concurrencyLimitResult(std::string_view tool, std::string_view arguments, const common::ServerError& error,
    const SchemaValidator& output);
protocol::CallToolResult bridgeFailureResult(std::string_view tool, std::string_view arguments, const common::ServerError& error,
    const SchemaValidator& output);

// The steps of the results above.

// A successful response (compact JSON) with its inline image moved into an image block.
protocol::CallToolResult inlineImageResult(const std::string& response, const SchemaValidator& output);

struct DeclaredImage {
    std::string base64;
    std::string mimeType;
};
// The image a response carries: a string "imageBase64" and a string "mimeType" that starts "image/".
std::optional<DeclaredImage> declaredInlineImage(std::string_view response);

struct DetachedImage {
    // The response without "imageBase64" once an image was declared; otherwise unchanged.
    std::string response;
    std::optional<protocol::ImageContent> image;
    std::optional<common::ServerError> failure;
};
DetachedImage detachInlineImage(const std::string& response);

// The response with everything it reported kept, and the image's failure in place of its outcome.
protocol::CallToolResult unusableInlineImageResult(std::string_view response, const common::ServerError& error,
    const SchemaValidator& output);

// The arguments as the error objects need them: their string members by name.
using CallerArguments = std::map<std::string, std::string>;

bool isReadOnlyCall(std::string_view tool, const CallerArguments& arguments);
// Replaces "code" and "details" by what an agent may do about an outcome that is not known.
void applyUncertainOutcomeClassification(nlohmann::json& object, std::string_view tool, const CallerArguments& arguments);
void copyCallerIdentity(nlohmann::json& object, std::string_view tool, const CallerArguments& arguments);
protocol::CallToolResult encodedToolError(const nlohmann::json& object, const SchemaValidator& output);
// An error result for structured content already encoded, with the output schema check above.
protocol::CallToolResult errorResult(std::string structured, const SchemaValidator& output);

// The text block for agents that read no structured content: the compact structured content itself, or
// a notice of its size when it is too long to be worth sending twice.
std::string textMirror(std::string_view structured);

}
