#pragma once

#include "mcp-server/common/ServerError.h"

// The fixed errors of the standard-stream transport, recognised by identity.
namespace kestrovane::mcpserver::mcpstdio {

inline constexpr common::ErrorIdentity inputLimitExceeded { "MCP input message exceeds the configured limit" };
inline constexpr common::ErrorIdentity notNewlineDelimited { "MCP input message is not newline-delimited" };
inline constexpr common::ErrorIdentity messageRateExceeded { "MCP input message rate exceeds the configured limit" };
inline constexpr common::ErrorIdentity byteRateExceeded { "MCP input byte rate exceeds the configured limit" };
inline constexpr common::ErrorIdentity outputLimitExceeded { "MCP output message exceeds the configured limit" };
inline constexpr common::ErrorIdentity tooManyCalls { "too many outstanding MCP calls" };

}
