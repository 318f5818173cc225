#include "mcp-server/protocol/RequestId.h"

#include "mcp-server/common/ServerError.h"
#include "mcp-server/strictjson/JsonString.h"
#include "mcp-server/strictjson/TokenReader.h"

#include <charconv>

namespace kestrovane::mcpserver::protocol {

std::string RequestId::json() const
{
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return std::to_string(*number);
    return strictjson::jsonString(std::get<std::string>(value));
}

std::string RequestId::key() const
{
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return "n:" + std::to_string(*number);
    return "s:" + std::get<std::string>(value);
}

RequestId RequestId::fromJson(std::string_view raw)
{
    if (!raw.empty() && raw.front() == '"')
        return { strictjson::TokenReader::decodedString(raw) };
    std::int64_t number = 0;
    const auto* end = raw.data() + raw.size();
    const auto [stop, failure] = std::from_chars(raw.data(), end, number);
    if (raw.empty() || failure != std::errc() || stop != end)
        throw common::ServerError("JSON-RPC id must be a string or an integer");
    return { number };
}

}
