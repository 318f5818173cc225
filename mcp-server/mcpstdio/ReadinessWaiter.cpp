#include "mcp-server/mcpstdio/ReadinessWaiter.h"

#include "mcp-server/common/PollTimeout.h"
#include "mcp-server/common/ServerError.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kestrovane::mcpserver::mcpstdio {

ReadinessWaiter::ReadinessWaiter()
    : m_eventDescriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_eventDescriptor < 0)
        throw common::systemError("eventfd", errno);
}

ReadinessWaiter::~ReadinessWaiter()
{
    close(m_eventDescriptor);
}

ReadinessWaiter::Outcome ReadinessWaiter::wait(int descriptor, short events,
    std::optional<std::chrono::steady_clock::time_point> deadline)
{
    for (;;) {
        int timeout = -1;
        if (deadline) {
            timeout = common::pollTimeout(*deadline);
            if (timeout == 0)
                return Outcome::TimedOut;
        }
        pollfd descriptors[] { { m_eventDescriptor, POLLIN, 0 }, { descriptor, events, 0 } };
        const int ready = poll(descriptors, 2, timeout);
        if (ready < 0 && errno != EINTR)
            throw common::systemError("poll", errno);
        if (ready <= 0)
            continue;
        // The eventfd is never drained: once woken, a waiter stays woken.
        if (descriptors[0].revents != 0)
            return Outcome::Woken;
        if (descriptors[1].revents != 0)
            return Outcome::Ready;
    }
}

void ReadinessWaiter::awaitReady(int descriptor, short events,
    std::optional<std::chrono::steady_clock::time_point> deadline, const common::ErrorIdentity& whenWoken)
{
    switch (wait(descriptor, events, deadline)) {
    case Outcome::TimedOut:
        throw common::ServerError(common::timedOut);
    case Outcome::Woken:
        throw common::ServerError(whenWoken);
    case Outcome::Ready:
        return;
    }
}

void ReadinessWaiter::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(m_eventDescriptor, &one, sizeof one);
}

}
