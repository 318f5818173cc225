#pragma once

#include "mcp-server/common/ServerError.h"
#include "mcp-server/mcpstdio/ReadinessWaiter.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace kestrovane::mcpserver::mcpstdio {

inline constexpr common::ErrorIdentity inputClosed { "read kestrovane-mcp-stdin: file already closed" };

// Reads newline-delimited lines from a descriptor without ever changing its file status flags: every wait
// is a poll, and only what poll reported ready is read. The buffer is sized once, so no line is kept
// beyond the limit; the rest of an over-long line is dropped as it arrives.
class MessageReader {
public:
    MessageReader(int descriptor, std::size_t maximumBytes, std::chrono::nanoseconds timeout, ReadinessWaiter& waiter);

    // The next line without its terminator. Waits without a deadline for its first byte, then at most the
    // timeout for the rest. Throws common::endOfStream at a clean end, notNewlineDelimited at an end
    // inside a line, common::timedOut, inputClosed when the waiter is woken, and CarrierViolation for an
    // over-long line.
    std::string readMessage();

private:
    std::size_t buffered() const { return m_end - m_start; }
    bool fill(std::optional<std::chrono::steady_clock::time_point> deadline);
    std::string takeLine(std::size_t newline);
    [[noreturn]] void dropOverlongLine(std::chrono::steady_clock::time_point deadline);

    int m_descriptor;
    std::size_t m_maximumBytes;
    std::chrono::nanoseconds m_timeout;
    ReadinessWaiter& m_waiter;
    std::vector<char> m_buffer;
    std::size_t m_start = 0;
    std::size_t m_end = 0;
};

}
