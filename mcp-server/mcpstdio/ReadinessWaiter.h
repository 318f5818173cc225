#pragma once

#include "mcp-server/common/ServerError.h"

#include <chrono>
#include <optional>

namespace kestrovane::mcpserver::mcpstdio {

// Waits for a descriptor to become ready, with an optional deadline on the steady clock, and can be woken
// from any thread through an eventfd: the only way to end a wait on a descriptor whose file status flags
// are shared with other processes and so must not be changed.
class ReadinessWaiter {
public:
    ReadinessWaiter();
    ~ReadinessWaiter();
    ReadinessWaiter(const ReadinessWaiter&) = delete;
    ReadinessWaiter& operator=(const ReadinessWaiter&) = delete;

    enum class Outcome { Ready, TimedOut, Woken };
    // events as for poll (POLLIN, POLLOUT); hang-ups and errors count as ready, so the next read or
    // write reports them.
    Outcome wait(int descriptor, short events, std::optional<std::chrono::steady_clock::time_point> deadline);
    // As wait, but a deadline passing throws common::timedOut and a wake-up throws the given error.
    void awaitReady(int descriptor, short events, std::optional<std::chrono::steady_clock::time_point> deadline,
        const common::ErrorIdentity& whenWoken);
    // Every wait from now on ends at once as Woken.
    void wake();

private:
    int m_eventDescriptor;
};

}
