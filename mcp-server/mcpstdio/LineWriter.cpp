#include "mcp-server/mcpstdio/LineWriter.h"

#include "mcp-server/mcpstdio/StdioErrors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::mcpserver::mcpstdio {

using common::ServerError;

namespace {

bool isSocket(int descriptor)
{
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISSOCK(status.st_mode);
}

}

LineWriter::LineWriter(int descriptor, std::size_t maximumBytes, std::chrono::nanoseconds timeout, ReadinessWaiter& waiter)
    : m_descriptor(descriptor)
    , m_maximumBytes(maximumBytes)
    , m_timeout(timeout)
    , m_waiter(waiter)
    , m_isSocket(isSocket(descriptor))
{
}

void LineWriter::writeLine(const common::CallContext& context, const std::string& message)
{
    if (message.size() > m_maximumBytes)
        throw ServerError::wrapping("", ServerError(outputLimitExceeded),
            ": " + std::to_string(message.size()) + " > " + std::to_string(m_maximumBytes));
    const std::string line = message + "\n";
    std::lock_guard lock(m_writeMutex);
    auto deadline = std::chrono::steady_clock::now() + m_timeout;
    if (context.deadline)
        deadline = std::min(deadline, *context.deadline);
    writeAll(line, deadline);
}

void LineWriter::writeAll(const std::string& line, std::chrono::steady_clock::time_point deadline)
{
    for (std::size_t offset = 0; offset < line.size();) {
        m_waiter.awaitReady(m_descriptor, POLLOUT, deadline, outputClosed);
        const std::size_t chunk = std::min<std::size_t>(PIPE_BUF, line.size() - offset);
        const auto count = m_isSocket ? send(m_descriptor, line.data() + offset, chunk, MSG_DONTWAIT | MSG_NOSIGNAL)
                                      : ::write(m_descriptor, line.data() + offset, chunk);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count < 0)
            throw common::systemError("write kestrovane-mcp-stdout", errno);
        if (count == 0 || static_cast<std::size_t>(count) > chunk)
            throw ServerError(common::shortWrite);
        offset += static_cast<std::size_t>(count);
    }
}

}
