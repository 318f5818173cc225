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

std::optional<std::string> readAtMost(int fd, std::size_t limit)
{
    std::string bytes(limit, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        auto count = ::pread(fd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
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
