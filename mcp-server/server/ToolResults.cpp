#include "mcp-server/server/ToolResults.h"

#include "mcp-server/common/Quoted.h"
#include "mcp-server/server/SchemaValidator.h"
#include "mcp-server/server/TopLevelObject.h"
#include "mcp-server/strictjson/Compact.h"
#include "mcp-server/strictjson/TokenReader.h"
#include "mcp-server/strictjson/Validate.h"

namespace kestrovane::mcpserver::server {

using common::ServerError;
using protocol::CallToolResult;
using protocol::TextContent;

namespace {

inline constexpr common::ErrorIdentity toolOutcomeNotObject { "tool result is not a JSON object" };

// The payload of a successful "call" answer. A JSON null stands for an absent member.
struct ToolOutcome {
    std::optional<std::string_view> response;
    std::optional<bool> isError;
};

std::optional<bool> booleanMember(std::string_view name, std::string_view value)
{
    if (value == "null")
        return std::nullopt;
    if (value != "true" && value != "false")
        throw ServerError("JSON member " + common::quoted(name) + " must be a Boolean");
    return value == "true";
}

ToolOutcome decodeToolOutcome(std::string_view payload)
{
    ToolOutcome outcome;
    try {
        forEachTopLevelMember(payload, [&](const std::string& name, std::string_view value) {
            if (name == "response")
                outcome.response = value == "null" ? std::nullopt : std::optional(value);
            else if (name == "isError")
                outcome.isError = booleanMember(name, value);
            else
                throw ServerError("unknown JSON member " + common::quoted(name));
        });
    } catch (const ServerError& error) {
        if (error.is(notAnObject))
            throw ServerError(toolOutcomeNotObject);
        throw;
    }
    return outcome;
}

// The response's "ok" member; the response has passed the strict check.
std::optional<bool> responseOk(std::string_view response)
{
    std::optional<bool> ok;
    forEachTopLevelMember(response, [&](const std::string& name, std::string_view value) {
        if (name == "ok")
            ok = booleanMember(name, value);
    });
    return ok;
}

template<typename Step>
auto wrapped(std::string_view before, Step step)
{
    try {
        return step();
    } catch (const ServerError& error) {
        throw ServerError::wrapping(before, error);
    }
}

}

CallToolResult decodeOutcome(std::string_view payload, const SchemaValidator& output)
{
    wrapped("ambiguous Kestrovane tool result: ", [&] { strictjson::validate(payload); });
    const auto outcome = wrapped("decode Kestrovane tool result: ", [&] { return decodeToolOutcome(payload); });
    if (!outcome.response)
        throw ServerError("Kestrovane tool result is missing its response");
    if (!outcome.isError)
        throw ServerError("Kestrovane tool result is missing its isError flag");
    // The whole payload passed the strict check above, so the response needs only the schema's.
    wrapped("Kestrovane tool result violates its output schema: ", [&] { output.validateChecked(*outcome.response); });
    const auto ok = wrapped("decode Kestrovane structured response outcome: ", [&] { return responseOk(*outcome.response); });
    if (!ok)
        throw ServerError("Kestrovane structured response is missing its ok flag");
    if (*ok == *outcome.isError)
        throw ServerError("Kestrovane tool result isError flag disagrees with response ok");
    // Compact, so that a line break the parent wrote between tokens never ends the agent's output line.
    std::string response = strictjson::compacted(*outcome.response);
    if (*ok)
        return inlineImageResult(response, output);
    std::string mirror = textMirror(response);
    return { { TextContent { std::move(mirror) } }, std::move(response), true };
}

}
