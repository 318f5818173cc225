#include "mcp-tool/kit/KestrovanePrivateRPCChannel.h"

#include "mcp-tool/kit/KestrovaneJSON.h"
#include "mcp-tool/kit/KestrovanePrivateRPC.h"
#include "platform/ipc/MonotonicDeadline.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrovane::mcp {

using KestrovanePrivateRPC::ProtocolError;

namespace {

constexpr std::size_t headerBytes = 4;
// How often a read that waits for the first byte of a frame looks at whether the channel is closing.
constexpr int unboundedWaitSliceMilliseconds = 500;

std::uint32_t bigEndianLength(std::span<const char, headerBytes> header)
{
    std::uint32_t length = 0;
    for (char byte : header)
        length = (length << 8) | static_cast<unsigned char>(byte);
    return length;
}

std::string framed(const std::string& encoding)
{
    const auto length = static_cast<std::uint32_t>(encoding.size());
    std::string frame;
    frame.reserve(headerBytes + encoding.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(static_cast<char>((length >> shift) & 0xFF));
    frame += encoding;
    return frame;
}

}

KestrovanePrivateRPCChannel::KestrovanePrivateRPCChannel(int fd, int partialFrameTimeoutSeconds)
{
    if (partialFrameTimeoutSeconds < 1)
        throw ProtocolError::invalidFrameLength();
    m_fd = fd;
    m_partialFrameTimeoutSeconds = partialFrameTimeoutSeconds;
    // Writes pass MSG_NOSIGNAL, so a closed peer is an EPIPE rather than a SIGPIPE; the descriptor only
    // needs to become non-blocking, so that every wait is a bounded poll.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        const int failure = errno;
        closeDescriptor();
        throw ProtocolError::ioFailure(failure);
    }
}

KestrovanePrivateRPCChannel::~KestrovanePrivateRPCChannel()
{
    closeDescriptor();
}

std::optional<std::string> KestrovanePrivateRPCChannel::readFrame()
{
    char header[headerBytes];
    if (!readExactly(header, true, std::nullopt))
        return std::nullopt;
    const std::uint32_t length = bigEndianLength(header);
    if (length == 0)
        throw ProtocolError::invalidFrameLength();
    if (length > KestrovanePrivateRPC::maximumRequestFrameBytes)
        throw ProtocolError::oversizedFrame();
    std::string payload(length, '\0');
    if (!readExactly(payload, false, MonotonicDeadline::after(m_partialFrameTimeoutSeconds)))
        throw ProtocolError::truncatedFrame();
    return payload;
}

bool KestrovanePrivateRPCChannel::readExactly(std::span<char> buffer, bool allowsCleanEOF, std::optional<std::uint64_t> initialDeadline)
{
    const int fd = openDescriptor();
    std::size_t offset = 0;
    auto deadline = initialDeadline;
    while (offset < buffer.size()) {
        const ssize_t received = ::read(fd, buffer.data() + offset, buffer.size() - offset);
        if (received > 0) {
            offset += static_cast<std::size_t>(received);
            // The partial-frame timer starts with the first byte of the frame.
            if (!deadline)
                deadline = MonotonicDeadline::after(m_partialFrameTimeoutSeconds);
            continue;
        }
        if (received == 0) {
            if (allowsCleanEOF && offset == 0)
                return false;
            throw ProtocolError::truncatedFrame();
        }
        const int failure = errno;
        if (failure == EINTR)
            continue;
        if (failure != EAGAIN && failure != EWOULDBLOCK)
            throwFailure(failure);
        if (deadline)
            wait(fd, POLLIN, *deadline);
        else
            waitForInputWithoutDeadline(fd);
    }
    return true;
}

void KestrovanePrivateRPCChannel::waitForInputWithoutDeadline(int fd)
{
    while (true) {
        throwIfCloseRequested();
        pollfd descriptor { fd, POLLIN, 0 };
        const int ready = ::poll(&descriptor, 1, unboundedWaitSliceMilliseconds);
        if (ready > 0) {
            if (descriptor.revents & POLLNVAL)
                throw ProtocolError::ioFailure(EBADF);
            return;
        }
        if (ready < 0 && errno != EINTR)
            throw ProtocolError::ioFailure(errno);
    }
}

void KestrovanePrivateRPCChannel::wait(int fd, short events, std::uint64_t deadline)
{
    throwIfCloseRequested();
    while (true) {
        const auto now = MonotonicDeadline::uptimeNanoseconds();
        if (now >= deadline)
            throw ProtocolError::timedOut();
        pollfd descriptor { fd, events, 0 };
        const int ready = ::poll(&descriptor, 1, MonotonicDeadline::pollMilliseconds(deadline, now));
        if (ready == 0)
            throw ProtocolError::timedOut();
        if (ready < 0 && errno != EINTR)
            throw ProtocolError::ioFailure(errno);
        if (ready > 0) {
            if (descriptor.revents & POLLNVAL)
                throw ProtocolError::ioFailure(EBADF);
            // An error or hang-up is met by the read or write that follows.
            if (descriptor.revents & (events | POLLERR | POLLHUP))
                return;
        }
        throwIfCloseRequested();
    }
}

void KestrovanePrivateRPCChannel::write(const AutomationJSONValue& value)
{
    const std::string encoding = KestrovaneJSON::compactData(value);
    if (encoding.empty() || encoding.size() > KestrovanePrivateRPC::maximumResponseFrameBytes)
        throw ProtocolError::oversizedFrame();
    const std::string frame = framed(encoding);
    std::lock_guard writing(m_writeLock);
    writeAll(openDescriptor(), frame);
}

void KestrovanePrivateRPCChannel::writeAll(int fd, std::string_view bytes)
{
    const auto deadline = MonotonicDeadline::after(writeTimeoutSeconds);
    while (!bytes.empty()) {
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written == 0)
            throw ProtocolError::ioFailure(EIO);
        const int failure = errno;
        if (failure == EINTR)
            continue;
        if (failure != EAGAIN && failure != EWOULDBLOCK)
            throw ProtocolError::ioFailure(failure);
        wait(fd, POLLOUT, deadline);
    }
}

void KestrovanePrivateRPCChannel::requestClose()
{
    std::lock_guard state(m_stateLock);
    if (m_closeRequested)
        return;
    m_closeRequested = true;
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

void KestrovanePrivateRPCChannel::closeDescriptor()
{
    requestClose();
    std::lock_guard writing(m_writeLock);
    std::lock_guard state(m_stateLock);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

int KestrovanePrivateRPCChannel::openDescriptor()
{
    std::lock_guard state(m_stateLock);
    if (m_fd < 0 || m_closeRequested)
        throw ProtocolError::closed();
    return m_fd;
}

void KestrovanePrivateRPCChannel::throwIfCloseRequested()
{
    std::lock_guard state(m_stateLock);
    if (m_closeRequested)
        throw ProtocolError::closed();
}

void KestrovanePrivateRPCChannel::throwFailure(int errorNumber)
{
    throwIfCloseRequested();
    throw ProtocolError::ioFailure(errorNumber);
}

}
