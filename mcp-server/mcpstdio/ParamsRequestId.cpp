#include "mcp-server/mcpstdio/ParamsRequestId.h"

#include "mcp-server/strictjson/TokenReader.h"

#include <cmath>
#include <cstdlib>
#include <exception>

namespace kestrovane::mcpserver::mcpstdio {

using strictjson::Token;
using strictjson::TokenReader;

namespace {

std::optional<protocol::RequestId> usableId(std::string_view raw)
{
    try {
        return protocol::RequestId::fromJson(raw);
    } catch (const std::exception&) {
    }
    if (raw.empty() || !(raw.front() == '-' || (raw.front() >= '0' && raw.front() <= '9')))
        return std::nullopt;
    const double number = std::strtod(std::string(raw).c_str(), nullptr);
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    return protocol::RequestId { static_cast<std::int64_t>(number) };
}

std::optional<protocol::RequestId> memberId(std::string_view object, std::string_view member)
{
    try {
        TokenReader reader(object);
        if (reader.next().kind != Token::Kind::BeginObject)
            return std::nullopt;
        std::optional<protocol::RequestId> found;
        while (reader.more()) {
            const bool wanted = TokenReader::decodedString(reader.next().raw) == member;
            const auto raw = reader.skipValue();
            if (wanted)
                found = usableId(raw);
        }
        return found;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}

std::optional<protocol::RequestId> recoverMessageId(std::string_view line)
{
    return memberId(line, "id");
}

std::optional<protocol::RequestId> cancelledRequestId(const std::optional<std::string>& params)
{
    if (!params)
        return std::nullopt;
    return memberId(*params, "requestId");
}

}
