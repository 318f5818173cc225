#include "mcp-server/cmd/TerminationSignals.h"

#include "mcp-server/common/ServerError.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace kestrovane::mcpserver::cmd {

using common::ServerError;

namespace {

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}

TerminationSignals::TerminationSignals()
{
    const sigset_t set = terminationSet();
    if (const int error = pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0)
        throw ServerError::wrapping("listen for termination signals: ", common::systemError("pthread_sigmask", error));
    m_signals = FileDescriptor(signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!m_signals)
        throw ServerError::wrapping("listen for termination signals: ", common::systemError("signalfd", errno));
    m_wakeUp = FileDescriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_wakeUp)
        throw ServerError::wrapping("listen for termination signals: ", common::systemError("eventfd", errno));
    m_listener = std::thread([this] { listen(); });
}

TerminationSignals::~TerminationSignals()
{
    stop();
}

void TerminationSignals::stop()
{
    if (!m_listener.joinable())
        return;
    const std::uint64_t one = 1;
    // An eventfd write of one only fails when the counter would overflow, which a single write cannot.
    (void)::write(m_wakeUp.get(), &one, sizeof one);
    m_listener.join();
}

void TerminationSignals::listen()
{
    pollfd watched[2] = { { m_signals.get(), POLLIN, 0 }, { m_wakeUp.get(), POLLIN, 0 } };
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[1].revents != 0)
            return;
        signalfd_siginfo received {};
        if (::read(m_signals.get(), &received, sizeof received) == static_cast<ssize_t>(sizeof received)) {
            // Later signals are read and dropped: the first one already began the ending.
            m_source.request_stop();
        }
    }
}

}
