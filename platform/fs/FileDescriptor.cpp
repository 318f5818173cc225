#include "platform/fs/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace kestrovane {

void FileDescriptor::reset(int fd) noexcept
{
    int previous = std::exchange(m_fd, fd);
    // close() may report EINTR or a deferred write error, but the descriptor is gone either way on
    // Linux; retrying could close a descriptor another thread has just been given.
    if (previous >= 0)
        ::close(previous);
}

namespace {

template <typename ReadAt>
std::optional<std::string> readUpTo(std::size_t limit, ReadAt readAt)
{
    std::string bytes(limit, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        auto count = readAt(bytes.data() + filled, bytes.size() - filled, filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    bytes.resize(filled);
    return bytes;
}

}

std::optional<std::string> readAtMost(int fd, std::size_t limit)
{
    return readUpTo(limit, [fd](char* into, std::size_t size, std::size_t offset) { return ::pread(fd, into, size, static_cast<off_t>(offset)); });
}

std::optional<std::string> readAtMostFromOpening(int fd, std::size_t limit)
{
    return readUpTo(limit, [fd](char* into, std::size_t size, std::size_t) { return ::read(fd, into, size); });
}

}
