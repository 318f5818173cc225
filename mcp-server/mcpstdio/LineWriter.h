#pragma once

#include "mcp-server/common/CallContext.h"
#include "mcp-server/mcpstdio/ReadinessWaiter.h"

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace kestrovane::mcpserver::mcpstdio {

inline constexpr common::ErrorIdentity outputClosed { "write kestrovane-mcp-stdout: file already closed" };

// Writes whole lines, one at a time, to a descriptor whose file status flags it never changes: it writes
// only after poll reports room, at most PIPE_BUF bytes at once (which a pipe then takes without blocking),
// or with a non-blocking send when the descriptor is a socket.
class LineWriter {
public:
    LineWriter(int descriptor, std::size_t maximumBytes, std::chrono::nanoseconds timeout, ReadinessWaiter& waiter);

    // Appends the line feed; throws outputLimitExceeded (nothing written), common::timedOut,
    // common::shortWrite, outputClosed or the system error.
    void writeLine(const common::CallContext& context, const std::string& message);

private:
    void writeAll(const std::string& line, std::chrono::steady_clock::time_point deadline);

    int m_descriptor;
    std::size_t m_maximumBytes;
    std::chrono::nanoseconds m_timeout;
    ReadinessWaiter& m_waiter;
    bool m_isSocket;
    std::mutex m_writeMutex;
};

}
