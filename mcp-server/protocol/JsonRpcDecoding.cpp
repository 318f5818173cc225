#include "mcp-server/protocol/JsonRpcMessage.h"

#include "mcp-server/common/Quoted.h"
#include "mcp-server/common/ServerError.h"
#include "mcp-server/strictjson/Compact.h"
#include "mcp-server/strictjson/TokenReader.h"

namespace kestrovane::mcpserver::protocol {

using common::ServerError;
using strictjson::Token;
using strictjson::TokenReader;

namespace {

// The members of the envelope as raw JSON text, before any of them is interpreted.
struct Envelope {
    std::optional<std::string_view> jsonrpc, id, method, params, result, error;
};

Envelope readEnvelope(std::string_view text)
{
    TokenReader reader(text);
    if (reader.next().kind != Token::Kind::BeginObject)
        throw ServerError("JSON-RPC message must be an object");
    Envelope envelope;
    while (reader.more()) {
        const std::string name = TokenReader::decodedString(reader.next().raw);
        const std::string_view raw = reader.skipValue();
        if (name == "jsonrpc")
            envelope.jsonrpc = raw;
        else if (name == "id")
            envelope.id = raw;
        else if (name == "method")
            envelope.method = raw;
        else if (name == "params")
            envelope.params = raw;
        else if (name == "result")
            envelope.result = raw;
        else if (name == "error")
            envelope.error = raw;
    }
    reader.next();
    return envelope;
}

std::string readString(std::string_view raw, std::string_view name)
{
    if (raw.front() != '"')
        throw ServerError("JSON-RPC member " + common::quoted(name) + " must be a string");
    return TokenReader::decodedString(raw);
}

std::optional<std::string> readParams(const std::optional<std::string_view>& raw)
{
    if (!raw)
        return std::nullopt;
    if (raw->front() != '{' && raw->front() != '[')
        throw ServerError("JSON-RPC params must be an object or an array");
    return strictjson::compacted(*raw);
}

JsonRpcErrorResponse readError(const std::optional<std::string_view>& id, std::string_view raw)
{
    JsonRpcErrorResponse response;
    if (id && *id != "null")
        response.id = RequestId::fromJson(*id);
    TokenReader reader(raw);
    if (reader.next().kind != Token::Kind::BeginObject)
        throw ServerError("JSON-RPC error must be an object");
    bool hasCode = false;
    while (reader.more()) {
        const std::string name = TokenReader::decodedString(reader.next().raw);
        const std::string_view value = reader.skipValue();
        if (name == "code") {
            const auto code = RequestId::fromJson(value);
            if (!std::holds_alternative<std::int64_t>(code.value))
                throw ServerError("JSON-RPC error code must be an integer");
            response.code = static_cast<int>(std::get<std::int64_t>(code.value));
            hasCode = true;
        } else if (name == "message") {
            response.message = readString(value, name);
        }
    }
    if (!hasCode)
        throw ServerError("JSON-RPC error has no code");
    return response;
}

JsonRpcMessage readResponse(const Envelope& envelope)
{
    if (envelope.result.has_value() == envelope.error.has_value())
        throw ServerError("JSON-RPC response must hold exactly one of result and error");
    if (envelope.error)
        return readError(envelope.id, *envelope.error);
    if (!envelope.id)
        throw ServerError("JSON-RPC response has no id");
    return JsonRpcResponse { RequestId::fromJson(*envelope.id), strictjson::compacted(*envelope.result) };
}

}

JsonRpcMessage decodeMessage(std::string_view text)
{
    const Envelope envelope = readEnvelope(text);
    if (!envelope.jsonrpc || readString(*envelope.jsonrpc, "jsonrpc") != "2.0")
        throw ServerError("JSON-RPC version must be \"2.0\"");
    if (!envelope.method)
        return readResponse(envelope);
    if (envelope.result || envelope.error)
        throw ServerError("JSON-RPC request must not hold a result or an error");
    std::string method = readString(*envelope.method, "method");
    auto params = readParams(envelope.params);
    if (!envelope.id)
        return JsonRpcNotification { std::move(method), std::move(params) };
    return JsonRpcRequest { RequestId::fromJson(*envelope.id), std::move(method), std::move(params) };
}

}
