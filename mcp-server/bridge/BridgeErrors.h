#pragma once

#include "mcp-server/common/ServerError.h"

namespace kestrovane::mcpserver::bridge {

inline constexpr common::ErrorIdentity bridgeClosed { "Kestrovane bridge closed" };
inline constexpr common::ErrorIdentity requestTooLarge { "Kestrovane bridge request exceeds the configured limit" };
inline constexpr common::ErrorIdentity tooManyRequests { "too many concurrent Kestrovane bridge requests" };
inline constexpr common::ErrorIdentity requestIdsExhausted { "Kestrovane bridge request id space exhausted" };
inline constexpr common::ErrorIdentity emptyToolName { "Kestrovane bridge tool name is empty" };

}
