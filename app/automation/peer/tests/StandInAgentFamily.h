#pragma once

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrovane::test {

// For a stand-in agent: leaves the family of the process that started it, so that it sits directly
// below the process that adopts orphans, in a session of its own. The starter returns at once; false
// in the process that goes on when that could not be done.
inline bool leaveStarterFamily()
{
    int starter = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
    if (starter < 0)
        return false;
    pid_t agent = ::fork();
    if (agent < 0)
        return false;
    if (agent > 0)
        ::_exit(0);
    // The starter's pidfd turns readable once it has exited, and by then its children are adopted.
    pollfd watch { .fd = starter, .events = POLLIN, .revents = 0 };
    if (::poll(&watch, 1, 30'000) != 1)
        return false;
    ::close(starter);
    ::setsid();
    return true;
}

}
