#include "mcp-server/common/CallContext.h"

namespace kestrovane::mcpserver::common {

std::optional<ServerError> CallContext::endReason() const
{
    if (stop.stop_requested())
        return ServerError(contextCanceled);
    if (deadline && std::chrono::steady_clock::now() >= *deadline)
        return ServerError(contextDeadlineExceeded);
    return std::nullopt;
}

}
