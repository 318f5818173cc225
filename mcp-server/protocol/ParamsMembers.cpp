#include "mcp-server/protocol/ParamsMembers.h"

#include "mcp-server/common/Quoted.h"
#include "mcp-server/protocol/JsonRpcError.h"
#include "mcp-server/protocol/JsonRpcMessage.h"
#include "mcp-server/strictjson/TokenReader.h"

namespace kestrovane::mcpserver::protocol {

using strictjson::Token;
using strictjson::TokenReader;

namespace {

[[noreturn]] void refuseType(const std::string& name, std::string_view type)
{
    throw JsonRpcError(invalidParamsCode, "invalid params: " + common::quoted(name) + " must be " + std::string(type));
}

}

ParamsMembers::ParamsMembers(const std::optional<std::string>& params)
{
    if (!params)
        return;
    TokenReader reader(*params);
    if (reader.next().kind != Token::Kind::BeginObject)
        throw JsonRpcError(invalidParamsCode, "invalid params: params must be an object");
    while (reader.more()) {
        std::string name = TokenReader::decodedString(reader.next().raw);
        m_members.insert_or_assign(std::move(name), reader.skipValue());
    }
}

std::optional<std::string_view> ParamsMembers::raw(const std::string& name) const
{
    const auto found = m_members.find(name);
    if (found == m_members.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> ParamsMembers::string(const std::string& name) const
{
    const auto value = raw(name);
    if (!value)
        return std::nullopt;
    if (value->front() != '"')
        refuseType(name, "a string");
    return TokenReader::decodedString(*value);
}

std::optional<std::string_view> ParamsMembers::object(const std::string& name) const
{
    const auto value = raw(name);
    if (value && value->front() != '{')
        refuseType(name, "an object");
    return value;
}

}
