#include "mcp-server/bridge/RequestIdentifiers.h"

#include "mcp-server/bridge/BridgeErrors.h"

#include <limits>

namespace kestrovane::mcpserver::bridge {

std::string RequestIdentifiers::next()
{
    // The counter stops at its largest value instead of wrapping: a wrapped counter would issue "1" again.
    std::uint64_t issued = m_issued.load();
    do {
        if (issued == std::numeric_limits<std::uint64_t>::max())
            throw common::ServerError(requestIdsExhausted);
    } while (!m_issued.compare_exchange_weak(issued, issued + 1));
    return std::to_string(issued + 1);
}

}
