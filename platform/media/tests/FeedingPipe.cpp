#include "platform/media/tests/FeedingPipe.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kestrovane::test {

namespace {

constexpr int pipeCapacity = 1 << 20;

[[noreturn]] void throwSystemError(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

}

FeedingPipe::FeedingPipe(std::filesystem::path path)
    : m_path(std::move(path))
{
    if (::mkfifo(m_path.c_str(), 0600) != 0)
        throwSystemError("mkfifo");
    // Read and write, so the open needs no reader; the pipe then always has a writer until closed.
    m_writer = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC);
    if (m_writer < 0)
        throwSystemError("open pipe");
    if (::fcntl(m_writer, F_SETPIPE_SZ, pipeCapacity) < 0)
        throwSystemError("pipe capacity");
}

FeedingPipe::~FeedingPipe()
{
    closeWriter();
}

void FeedingPipe::feed(std::string_view bytes)
{
    int waiting = 0;
    if (::ioctl(m_writer, FIONREAD, &waiting) != 0)
        throwSystemError("pipe fill");
    // More than the pipe holds would block the test on a reader that may not be running.
    if (bytes.size() + static_cast<std::size_t>(waiting) > static_cast<std::size_t>(pipeCapacity))
        throw std::length_error("more bytes than the pipe holds");
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_writer, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError("write pipe");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void FeedingPipe::waitUntilTaken() const
{
    for (;;) {
        int waiting = 0;
        if (::ioctl(m_writer, FIONREAD, &waiting) != 0)
            throwSystemError("pipe fill");
        if (waiting == 0)
            return;
        std::this_thread::yield();
    }
}

void FeedingPipe::closeWriter()
{
    if (m_writer >= 0)
        ::close(m_writer);
    m_writer = -1;
}

}
