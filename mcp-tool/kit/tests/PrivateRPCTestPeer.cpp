#include "mcp-tool/kit/tests/PrivateRPCTestPeer.h"

#include "mcp-tool/kit/KestrovaneJSON.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrovane::mcp::test {

namespace {

// Only a guard against a bridge that never answers: a frame of the largest size takes seconds to encode
// under the sanitizers on a loaded machine, so the guard is generous.
constexpr int readTimeoutMilliseconds = 60000;

}

PrivateRPCSocketPair PrivateRPCSocketPair::make()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error("socketpair failed");
    return { FileDescriptor(ends[0]), FileDescriptor(ends[1]) };
}

std::string frameHeader(std::uint32_t length)
{
    return { static_cast<char>(length >> 24), static_cast<char>((length >> 16) & 0xFF), static_cast<char>((length >> 8) & 0xFF),
        static_cast<char>(length & 0xFF) };
}

std::size_t unreadBytes(int fd)
{
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) != 0)
        throw std::runtime_error("FIONREAD failed");
    return static_cast<std::size_t>(count);
}

PrivateRPCTestPeer::PrivateRPCTestPeer(FileDescriptor childEnd)
    : m_fd(std::move(childEnd))
{
}

void PrivateRPCTestPeer::writeBytes(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::send(m_fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw std::runtime_error("the test peer could not write");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void PrivateRPCTestPeer::writeFrame(std::string_view payload)
{
    writeBytes(frameHeader(static_cast<std::uint32_t>(payload.size())) + std::string(payload));
}

void PrivateRPCTestPeer::writeRequest(const AutomationJSONValue& request)
{
    writeFrame(KestrovaneJSON::compactData(request));
}

bool PrivateRPCTestPeer::readExactly(char* buffer, std::size_t size)
{
    std::size_t offset = 0;
    while (offset < size) {
        pollfd descriptor { m_fd.get(), POLLIN, 0 };
        if (::poll(&descriptor, 1, readTimeoutMilliseconds) == 0)
            throw std::runtime_error("the test peer waited too long for a frame");
        const ssize_t received = ::read(m_fd.get(), buffer + offset, size - offset);
        if (received < 0 && errno == EINTR)
            continue;
        // A peer that closes with bytes of ours unread resets the connection: that too ends the stream.
        if (received < 0 && errno == ECONNRESET && offset == 0)
            return false;
        if (received < 0)
            throw std::runtime_error("the test peer could not read");
        if (received == 0) {
            if (offset == 0)
                return false;
            throw std::runtime_error("the stream ended inside a frame");
        }
        offset += static_cast<std::size_t>(received);
    }
    return true;
}

std::optional<std::string> PrivateRPCTestPeer::readFrame()
{
    char header[4];
    if (!readExactly(header, sizeof header))
        return std::nullopt;
    std::uint32_t length = 0;
    for (char byte : header)
        length = (length << 8) | static_cast<unsigned char>(byte);
    std::string payload(length, '\0');
    if (!readExactly(payload.data(), payload.size()))
        throw std::runtime_error("the stream ended inside a frame");
    return payload;
}

AutomationJSONValue PrivateRPCTestPeer::readResponse()
{
    const auto frame = readFrame();
    if (!frame)
        throw std::runtime_error("the stream ended before a response");
    return AutomationJSONValue::parse(*frame);
}

std::string PrivateRPCTestPeer::readBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    if (count > 0 && !readExactly(bytes.data(), count))
        throw std::runtime_error("the stream ended before the bytes");
    return bytes;
}

bool PrivateRPCTestPeer::readsEndOfStream()
{
    char byte;
    return !readExactly(&byte, 1);
}

void PrivateRPCTestPeer::shutdownWriting()
{
    ::shutdown(m_fd.get(), SHUT_WR);
}

}
