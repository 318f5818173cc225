#include "platform/fs/FileDescriptor.h"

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

}
