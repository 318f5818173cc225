#include "mcp-server/framing/tests/DescriptorStream.h"

#include "mcp-server/common/ServerError.h"
#include "mcp-server/framing/Frame.h"

#include <cerrno>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrovane::mcpserver::test {

DescriptorStream::DescriptorStream(FileDescriptor descriptor)
    : m_descriptor(std::move(descriptor))
{
}

std::size_t DescriptorStream::read(std::span<char> buffer)
{
    for (;;) {
        ssize_t count = ::read(m_descriptor.get(), buffer.data(), buffer.size());
        if (count >= 0)
            return static_cast<std::size_t>(count);
        if (errno != EINTR)
            throw common::systemError("read", errno);
    }
}

std::ptrdiff_t DescriptorStream::write(std::span<const char> bytes)
{
    for (;;) {
        ssize_t count = ::send(m_descriptor.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count >= 0)
            return count;
        if (errno != EINTR)
            throw common::systemError("send", errno);
    }
}

std::size_t DescriptorStream::unreadBytes() const
{
    int count = 0;
    if (::ioctl(m_descriptor.get(), FIONREAD, &count) != 0)
        throw std::runtime_error("FIONREAD failed");
    return static_cast<std::size_t>(count);
}

void DescriptorStream::writeRaw(std::string_view bytes)
{
    framing::writeAll(*this, bytes);
}

std::string frameHeader(std::uint32_t length)
{
    return { static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
        static_cast<char>(length) };
}

std::pair<FileDescriptor, FileDescriptor> streamSocketPair()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error("socketpair failed");
    return { FileDescriptor(ends[0]), FileDescriptor(ends[1]) };
}

}
