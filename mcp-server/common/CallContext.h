#pragma once

#include "mcp-server/common/ServerError.h"

#include <chrono>
#include <optional>
#include <stop_token>

namespace kestrovane::mcpserver::common {

inline constexpr ErrorIdentity contextCanceled { "context canceled" };
inline constexpr ErrorIdentity contextDeadlineExceeded { "context deadline exceeded" };

// What a caller gives a long operation: a way to give up, and when to give up on its own.
struct CallContext {
    std::stop_token stop;
    std::optional<std::chrono::steady_clock::time_point> deadline;

    // Why the context ended, when it has ended.
    std::optional<ServerError> endReason() const;
};

}
