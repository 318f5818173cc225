#include "platform/process/ProcessHandle.h"

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrovane {

namespace {

// A text read one byte past the limit, kept only when it fits: the extra byte tells a whole text from
// one that was cut.
std::optional<std::string> whole(std::optional<std::string> text, std::size_t limit)
{
    if (!text || text->size() > limit)
        return std::nullopt;
    return text;
}

// The text of a one-line proc entry when one read from its start gave all of it: fewer bytes than there
// was room for, the last the line's newline. Nothing otherwise, and the caller reads it as a file.
std::optional<std::string> readOnceWhole(int fd, std::size_t room)
{
    std::string text(room, '\0');
    ssize_t count = 0;
    do
        count = ::pread(fd, text.data(), text.size(), 0);
    while (count < 0 && errno == EINTR);
    if (count <= 0 || static_cast<std::size_t>(count) >= room || text[static_cast<std::size_t>(count) - 1] != '\n')
        return std::nullopt;
    text.resize(static_cast<std::size_t>(count));
    return text;
}

// The first version of the kernel's answer to PIDFD_GET_INFO (linux/pidfd.h from Linux 6.13, newer
// than the headers this builds with). The kernel copies only as much as the request's size names.
struct PidfdInfo {
    std::uint64_t mask;
    std::uint64_t cgroupID;
    std::uint32_t pid;
    std::uint32_t threadGroupID;
    std::uint32_t parentPID;
    std::uint32_t realUserID;
    std::uint32_t realGroupID;
    std::uint32_t effectiveUserID;
    std::uint32_t effectiveGroupID;
    std::uint32_t savedUserID;
    std::uint32_t savedGroupID;
    std::uint32_t filesystemUserID;
    std::uint32_t filesystemGroupID;
    std::int32_t exitCode;
};
static_assert(sizeof(PidfdInfo) == 64);

constexpr std::uint64_t pidfdInfoCredentials = 1u << 1;
constexpr unsigned long pidfdGetInfo = _IOWR(0xFF, 11, PidfdInfo);

bool pidfdSignalsExit(int pidfd)
{
    pollfd watch { .fd = pidfd, .events = POLLIN, .revents = 0 };
    return ::poll(&watch, 1, 0) != 0;
}

}

std::optional<ProcessHandle> ProcessHandle::open(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    return pin(pid, FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))));
}

std::optional<ProcessHandle> ProcessHandle::pin(pid_t pid, FileDescriptor pidfd)
{
    if (pid <= 0 || !pidfd)
        return std::nullopt;
    const std::string path = "/proc/" + std::to_string(pid);
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The folder was opened after the pidfd: if the pinned process still runs now, the number had
    // not been handed on, so the folder is that process's.
    if (!folder || pidfdSignalsExit(pidfd.get()))
        return std::nullopt;
    return ProcessHandle(pid, std::move(pidfd), std::move(folder));
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : m_pid(other.m_pid)
    , m_pidfd(std::move(other.m_pidfd))
    , m_folder(std::move(other.m_folder))
    , m_statEntry(other.m_statEntry.exchange(-1))
{
}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept
{
    if (this != &other) {
        const FileDescriptor replaced(m_statEntry.exchange(other.m_statEntry.exchange(-1)));
        m_pid = other.m_pid;
        m_pidfd = std::move(other.m_pidfd);
        m_folder = std::move(other.m_folder);
    }
    return *this;
}

ProcessHandle::~ProcessHandle()
{
    const FileDescriptor held(m_statEntry.exchange(-1));
}

std::optional<ProcessHandle> ProcessHandle::self()
{
    return open(::getpid());
}

bool ProcessHandle::hasExited() const
{
    return pidfdSignalsExit(m_pidfd.get());
}

bool ProcessHandle::stillRuns() const
{
    return !hasExited() && ::syscall(SYS_pidfd_send_signal, m_pidfd.get(), 0, nullptr, 0) == 0;
}

std::optional<ProcessHandle::Users> ProcessHandle::users() const
{
    PidfdInfo info {};
    info.mask = pidfdInfoCredentials;
    if (::ioctl(m_pidfd.get(), pidfdGetInfo, &info) != 0 || (info.mask & pidfdInfoCredentials) == 0)
        return std::nullopt;
    return Users { .real = static_cast<uid_t>(info.realUserID), .effective = static_cast<uid_t>(info.effectiveUserID) };
}

FileDescriptor ProcessHandle::openExecutable(int* error) const
{
    FileDescriptor running(::openat(m_folder.get(), "exe", O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!running && error)
        *error = errno;
    return running;
}

bool ProcessHandle::executableStatus(struct stat& status) const
{
    return ::fstatat(m_folder.get(), "exe", &status, 0) == 0;
}

FileDescriptor ProcessHandle::openDescriptor(int number) const
{
    if (number < 0)
        return {};
    const auto entry = "fd/" + std::to_string(number);
    return FileDescriptor(::openat(m_folder.get(), entry.c_str(), O_PATH | O_CLOEXEC));
}

std::optional<std::string> ProcessHandle::executableLinkText() const
{
    return linkText("exe");
}

std::optional<std::string> ProcessHandle::descriptorLinkText(int number) const
{
    if (number < 0)
        return std::nullopt;
    return linkText(("fd/" + std::to_string(number)).c_str());
}

std::optional<std::string> ProcessHandle::linkText(const char* entry) const
{
    std::string target(4096, '\0');
    ssize_t length = ::readlinkat(m_folder.get(), entry, target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    return target;
}

std::optional<std::string> ProcessHandle::readEntry(const char* name, std::size_t limit) const
{
    return whole(readEntryStart(name, limit + 1), limit);
}

std::optional<std::string> ProcessHandle::readStatEntry(std::size_t limit) const
{
    // Taken out for this read: a read by another thread meanwhile opens an entry of its own, as every
    // read did before, so two reads never share an offset and join two versions of the text. The entry
    // of the pinned folder is that process's as the folder is: once the process ends it reads nothing,
    // whatever process gets its number.
    FileDescriptor entry(m_statEntry.exchange(-1, std::memory_order_acq_rel));
    if (!entry)
        entry.reset(::openat(m_folder.get(), "stat", O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!entry)
        return std::nullopt;
    // Read from its start: a proc entry's text is made afresh at offset 0, and the reads that follow
    // within it continue that one text. The kernel makes the whole text before it copies any of it, so
    // a read with room to spare takes all of it, ending in the line's newline; reading on to the end,
    // as a file is read, would make the text once more only to find nothing after it. A read that
    // filled its room, or ended otherwise, is read again to its end.
    auto text = readOnceWhole(entry.get(), limit + 1);
    if (!text)
        text = readAtMost(entry.get(), limit + 1);
    int none = -1;
    if (m_statEntry.compare_exchange_strong(none, entry.get(), std::memory_order_acq_rel))
        entry.release();
    return whole(std::move(text), limit);
}

std::optional<std::string> ProcessHandle::readEntryStart(const char* name, std::size_t limit) const
{
    FileDescriptor entry(::openat(m_folder.get(), name, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!entry)
        return std::nullopt;
    return readAtMostFromOpening(entry.get(), limit);
}

}
