#include "mcp-server/mcpstdio/ParamsRequestId.h"

#include "mcp-server/protocol/ParamsMembers.h"

#include <cmath>
#include <cstdlib>
#include <exception>

namespace kestrovane::mcpserver::mcpstdio {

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

std::optional<protocol::RequestId> memberId(const std::optional<std::string>& object, const std::string& member)
{
    try {
        const auto raw = protocol::ParamsMembers(object).raw(member);
        return raw ? usableId(*raw) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}

std::optional<protocol::RequestId> recoverMessageId(std::string_view line)
{
    return memberId(std::string(line), "id");
}

std::optional<protocol::RequestId> cancelledRequestId(const std::optional<std::string>& params)
{
    return memberId(params, "requestId");
}

}
