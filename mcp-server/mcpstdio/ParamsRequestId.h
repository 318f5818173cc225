#pragma once

#include "mcp-server/protocol/RequestId.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrovane::mcpserver::mcpstdio {

// The identifier a malformed message still names: a string, or a number taken as an integer. Null,
// absence, another type or unreadable text give nothing.
std::optional<protocol::RequestId> recoverMessageId(std::string_view line);
// The "requestId" of a cancellation's parameters, read the same way.
std::optional<protocol::RequestId> cancelledRequestId(const std::optional<std::string>& params);

}
