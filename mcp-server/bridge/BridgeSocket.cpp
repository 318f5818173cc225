#include "mcp-server/bridge/BridgeSocket.h"

#include "mcp-server/common/PollTimeout.h"
#include "mcp-server/common/ServerError.h"
#include "mcp-server/framing/Frame.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrovane::mcpserver::bridge {

using common::ServerError;

namespace {

constexpr auto noDeadline = std::numeric_limits<BridgeSocket::Clock::rep>::max();
constexpr auto notWaiting = std::numeric_limits<BridgeSocket::Clock::rep>::min();

// Sends on a non-blocking basis, waiting for room in the socket until the deadline.
class DeadlineWriter : public framing::ByteWriter {
public:
    DeadlineWriter(int socket, BridgeSocket::Clock::time_point deadline)
        : m_socket(socket)
        , m_deadline(deadline)
    {
    }

    // Tries the send first: a socket with room, as it nearly always has, costs no wait.
    std::ptrdiff_t write(std::span<const char> bytes) override
    {
        for (;;) {
            if (BridgeSocket::Clock::now() >= m_deadline)
                throw ServerError::wrapping("write private bridge: ", ServerError(common::timedOut));
            ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent >= 0)
                return sent;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                throw common::systemError("write private bridge", errno);
            pollfd entry { m_socket, POLLOUT, 0 };
            if (::poll(&entry, 1, common::pollTimeout(m_deadline)) < 0 && errno != EINTR)
                throw common::systemError("poll private bridge", errno);
        }
    }

private:
    int m_socket;
    BridgeSocket::Clock::time_point m_deadline;
};

}

BridgeSocket::BridgeSocket(FileDescriptor socket, std::optional<Clock::duration> idleRecheck)
    : m_socket(std::move(socket))
    , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_idleRecheck(idleRecheck)
    , m_readDeadline(noDeadline)
    , m_wakeNeededBefore(notWaiting)
{
    if (!m_wake)
        throw common::systemError("eventfd", errno);
}

void BridgeSocket::setReadDeadline(std::optional<Clock::time_point> deadline)
{
    const Clock::rep stored = deadline ? deadline->time_since_epoch().count() : noDeadline;
    // Stored before the reader's wake time is read, as the reader publishes that before it reads the
    // deadline (both in one order of all such steps): either it sees this deadline, or this sees when
    // it wakes by itself, then to take the one stored. Only an earlier deadline than that must wake it.
    m_readDeadline.store(stored);
    if (stored >= m_wakeNeededBefore.load())
        return;
    std::uint64_t one = 1;
    // A full counter already wakes the reader, which is all the write is for.
    if (::write(m_wake.get(), &one, sizeof one) < 0 && errno != EAGAIN)
        throw common::systemError("wake private bridge reader", errno);
}

void BridgeSocket::waitReadable()
{
    for (;;) {
        const auto now = Clock::now();
        Clock::rep wakesBy = m_idleRecheck ? (now + *m_idleRecheck).time_since_epoch().count() : noDeadline;
        m_wakeNeededBefore.store(wakesBy);
        const auto stored = m_readDeadline.load();
        if (stored != noDeadline && now >= Clock::time_point(Clock::duration(stored))) {
            m_wakeNeededBefore.store(notWaiting);
            throw ServerError::wrapping("read private bridge: ", ServerError(common::timedOut));
        }
        // Lowered only: a deadline set meanwhile at worst wakes the reader without need.
        wakesBy = std::min(wakesBy, stored);
        m_wakeNeededBefore.store(wakesBy);
        const int timeout = wakesBy == noDeadline ? -1 : common::pollTimeout(Clock::time_point(Clock::duration(wakesBy)));
        pollfd entries[2] = { { m_socket.get(), POLLIN, 0 }, { m_wake.get(), POLLIN, 0 } };
        int ready = ::poll(entries, 2, timeout);
        m_wakeNeededBefore.store(notWaiting);
        if (ready < 0 && errno != EINTR)
            throw common::systemError("poll private bridge", errno);
        if (ready <= 0)
            continue;
        if (entries[1].revents & POLLIN) {
            std::uint64_t count;
            while (::read(m_wake.get(), &count, sizeof count) > 0) {
            }
        }
        if (entries[0].revents != 0)
            return;
    }
}

std::size_t BridgeSocket::receive(std::span<char> buffer)
{
    for (;;) {
        waitReadable();
        ssize_t count = ::recv(m_socket.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (count >= 0)
            return static_cast<std::size_t>(count);
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            throw common::systemError("read private bridge", errno);
    }
}

void BridgeSocket::waitUntilBuffered()
{
    if (m_bufferStart < m_bufferEnd)
        return;
    m_bufferStart = 0;
    m_bufferEnd = receive(m_buffer);
    if (m_bufferEnd == 0)
        throw ServerError(common::endOfStream);
}

std::size_t BridgeSocket::read(std::span<char> buffer)
{
    if (m_bufferStart == m_bufferEnd) {
        // Large reads bypass the buffer rather than pass through it in small pieces.
        if (buffer.size() >= m_buffer.size())
            return receive(buffer);
        m_bufferStart = 0;
        m_bufferEnd = receive(m_buffer);
    }
    std::size_t count = std::min(buffer.size(), m_bufferEnd - m_bufferStart);
    std::memcpy(buffer.data(), m_buffer.data() + m_bufferStart, count);
    m_bufferStart += count;
    return count;
}

void BridgeSocket::writeFrame(std::string_view payload, std::uint32_t maximumLength, Clock::duration timeout)
{
    DeadlineWriter writer(m_socket.get(), Clock::now() + timeout);
    framing::write(writer, payload, maximumLength);
}

void BridgeSocket::shutdown() noexcept
{
    ::shutdown(m_socket.get(), SHUT_RDWR);
}

}
