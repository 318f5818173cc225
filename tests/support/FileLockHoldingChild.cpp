#include "tests/support/FileLockHoldingChild.h"

#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace kestrovane::test {

FileLockHoldingChild::FileLockHoldingChild(const std::filesystem::path& lockFile)
{
    int ready[2];
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        // Only the parent's end may keep the release pipe open, or the child would never see it close.
        ::close(ready[0]);
        ::close(release[1]);
        int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        char byte = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(2);
        // Held until the parent closes its end (or dies).
        while (::read(release[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    m_release = release[1];
    char byte = 0;
    m_holds = m_pid > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
    ::close(ready[0]);
}

FileLockHoldingChild::~FileLockHoldingChild()
{
    letGo();
}

void FileLockHoldingChild::letGo()
{
    if (m_release >= 0)
        ::close(m_release);
    m_release = -1;
    if (m_pid > 0)
        waitForChild(m_pid);
    m_pid = -1;
    m_holds = false;
}

bool anotherProcessCanLock(const std::filesystem::path& lockFile)
{
    return runInChild([&] {
        int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            throw std::runtime_error("not lockable");
    }).finished();
}

}
