#include "mcp-server/mcpstdio/MessageReader.h"

#include "mcp-server/mcpstdio/CarrierViolation.h"
#include "mcp-server/mcpstdio/StdioErrors.h"
#include "mcp-server/protocol/JsonRpcMessage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace kestrovane::mcpserver::mcpstdio {

using common::ServerError;

namespace {

CarrierViolation overlong(std::size_t bytes, const std::string& detail)
{
    return CarrierViolation(protocol::invalidRequestCode, "Invalid Request", bytes,
        ServerError::wrapping("", ServerError(inputLimitExceeded), detail));
}

}

MessageReader::MessageReader(int descriptor, std::size_t maximumBytes, std::chrono::nanoseconds timeout,
    ReadinessWaiter& waiter)
    : m_descriptor(descriptor)
    , m_maximumBytes(maximumBytes)
    , m_timeout(timeout)
    , m_waiter(waiter)
    // Room for a line of the limit and its CR LF.
    , m_buffer(std::max<std::size_t>(maximumBytes + 2, 16))
{
}

std::string MessageReader::readMessage()
{
    if (buffered() == 0 && !fill(std::nullopt))
        throw ServerError(common::endOfStream);
    const auto deadline = std::chrono::steady_clock::now() + m_timeout;
    std::size_t scanned = m_start;
    for (;;) {
        const auto* newline = static_cast<const char*>(std::memchr(m_buffer.data() + scanned, '\n', m_end - scanned));
        if (newline)
            return takeLine(static_cast<std::size_t>(newline - m_buffer.data()));
        scanned = m_end;
        if (buffered() == m_buffer.size())
            dropOverlongLine(deadline);
        if (m_end == m_buffer.size()) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_start, buffered());
            scanned -= m_start;
            m_end -= m_start;
            m_start = 0;
        }
        if (!fill(deadline))
            throw ServerError(notNewlineDelimited);
    }
}

bool MessageReader::fill(std::optional<std::chrono::steady_clock::time_point> deadline)
{
    for (;;) {
        m_waiter.awaitReady(m_descriptor, POLLIN, deadline, inputClosed);
        const auto count = ::read(m_descriptor, m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (count > 0) {
            m_end += static_cast<std::size_t>(count);
            return true;
        }
        if (count == 0)
            return false;
        if (errno != EINTR && errno != EAGAIN)
            throw common::systemError("read kestrovane-mcp-stdin", errno);
    }
}

std::string MessageReader::takeLine(std::size_t newline)
{
    const std::size_t consumed = newline + 1 - m_start;
    std::size_t length = newline - m_start;
    if (length > 0 && m_buffer[newline - 1] == '\r')
        --length;
    std::string line(m_buffer.data() + m_start, length);
    m_start += consumed;
    if (m_start == m_end)
        m_start = m_end = 0;
    if (length > m_maximumBytes)
        throw overlong(length, ": " + std::to_string(length) + " > " + std::to_string(m_maximumBytes));
    return line;
}

void MessageReader::dropOverlongLine(std::chrono::steady_clock::time_point deadline)
{
    std::size_t dropped = buffered();
    m_start = m_end = 0;
    for (;;) {
        if (!fill(deadline))
            throw ServerError(notNewlineDelimited);
        const auto* newline = static_cast<const char*>(std::memchr(m_buffer.data(), '\n', m_end));
        if (!newline) {
            dropped += m_end;
            m_end = 0;
            continue;
        }
        m_start = static_cast<std::size_t>(newline - m_buffer.data()) + 1;
        dropped += m_start;
        if (m_start == m_end)
            m_start = m_end = 0;
        throw overlong(dropped, ": limit " + std::to_string(m_maximumBytes));
    }
}

}
