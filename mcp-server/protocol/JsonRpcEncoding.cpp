#include "mcp-server/protocol/JsonRpcMessage.h"

#include "mcp-server/strictjson/JsonString.h"

namespace kestrovane::mcpserver::protocol {

namespace {

std::string envelopeStart(const std::optional<RequestId>& id)
{
    return std::string("{\"jsonrpc\":\"2.0\",\"id\":") + (id ? id->json() : "null");
}

std::string withParams(std::string line, const std::optional<std::string>& params)
{
    if (params)
        line += ",\"params\":" + *params;
    return line + "}";
}

// Raw fragments are spliced in as they are, so a result is never re-encoded on its way out.
struct Encoder {
    std::string operator()(const JsonRpcRequest& request) const
    {
        return withParams(envelopeStart(request.id) + ",\"method\":" + strictjson::jsonString(request.method), request.params);
    }
    std::string operator()(const JsonRpcNotification& notification) const
    {
        return withParams("{\"jsonrpc\":\"2.0\",\"method\":" + strictjson::jsonString(notification.method), notification.params);
    }
    std::string operator()(const JsonRpcResponse& response) const
    {
        return envelopeStart(response.id) + ",\"result\":" + response.result + "}";
    }
    std::string operator()(const JsonRpcErrorResponse& response) const
    {
        return envelopeStart(response.id) + ",\"error\":{\"code\":" + std::to_string(response.code)
            + ",\"message\":" + strictjson::jsonString(response.message) + "}}";
    }
};

}

std::string encodeMessage(const JsonRpcMessage& message)
{
    return std::visit(Encoder {}, message);
}

}
