#include "mcp-server/bridge/RequestEnvelope.h"

#include "mcp-server/bridge/BridgeErrors.h"
#include "mcp-server/strictjson/JsonString.h"

namespace kestrovane::mcpserver::bridge {

namespace {

void appendMember(std::string& out, std::string_view name, const std::string& text)
{
    if (text.empty())
        return;
    if (out.size() > 1)
        out += ',';
    out += '"';
    out += name;
    out += "\":";
    out += strictjson::jsonString(text);
}

}

std::string encodeRequest(const RequestEnvelope& envelope)
{
    std::string json = "{";
    appendMember(json, "id", envelope.id);
    appendMember(json, "operation", envelope.operation);
    appendMember(json, "tool", envelope.tool);
    if (!envelope.arguments.empty())
        json += ",\"arguments\":" + envelope.arguments;
    appendMember(json, "targetId", envelope.targetId);
    json += '}';
    if (json.size() > maximumRequestLength) {
        throw common::ServerError::wrapping("", common::ServerError(requestTooLarge),
            ": " + std::to_string(json.size()) + " > " + std::to_string(maximumRequestLength));
    }
    return json;
}

}
