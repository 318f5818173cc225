#include "platform/fs/Pipe.h"

#include "platform/fs/PosixError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kestrovane {

Pipe Pipe::make()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw PosixError(errno, "pipe2");
    return { FileDescriptor(ends[0]), FileDescriptor(ends[1]) };
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}
