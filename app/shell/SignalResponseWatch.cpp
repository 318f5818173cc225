#include "app/shell/SignalResponseWatch.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kestrovane {

namespace {

// Written by the signal handler: lock-free atomics and write() only.
std::atomic<int> s_wakeWriteEnd { -1 };
std::atomic<std::uint64_t> s_signalsSent { 0 };
std::atomic<int> s_lastSignal { SIGTERM };

void drain(int fd)
{
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) { }
}

// As an unhandled signal would: the process ends by it, so whoever sent it sees that.
[[noreturn]] void endProcessBy(int signalNumber, double limitSeconds)
{
    char line[160];
    const int length = std::snprintf(line, sizeof line,
        "kestrovane: signal %d was not taken up within %.0f s (the main thread is busy); ending now\n", signalNumber, limitSeconds);
    if (length > 0)
        [[maybe_unused]] auto written = ::write(STDERR_FILENO, line, static_cast<std::size_t>(length));
    ::signal(signalNumber, SIG_DFL);
    ::kill(::getpid(), signalNumber);
    ::_exit(128 + signalNumber);
}

}

std::unique_ptr<SignalResponseWatch> SignalResponseWatch::start(double limitSeconds)
{
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    const int taken = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int expected = -1;
    if (taken < 0 || stop < 0 || !s_wakeWriteEnd.compare_exchange_strong(expected, wake[1])) {
        for (int fd : { wake[0], wake[1], taken, stop })
            if (fd >= 0)
                ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SignalResponseWatch>(new SignalResponseWatch(limitSeconds, wake[0], taken, stop));
}

SignalResponseWatch::SignalResponseWatch(double limitSeconds, int wakeReadEnd, int takenEvent, int stopEvent)
    : m_limitSeconds(limitSeconds)
    , m_wakeReadEnd(wakeReadEnd)
    , m_takenEvent(takenEvent)
    , m_stopEvent(stopEvent)
    , m_taken(s_signalsSent.load())
    , m_thread([this] { run(); })
{
}

SignalResponseWatch::~SignalResponseWatch()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(m_stopEvent, &one, sizeof one);
    m_thread.join();
    ::close(s_wakeWriteEnd.exchange(-1));
    for (int fd : { m_wakeReadEnd, m_takenEvent, m_stopEvent })
        ::close(fd);
}

void SignalResponseWatch::noteSignalSent(int signalNumber)
{
    const int savedErrno = errno;
    s_lastSignal.store(signalNumber);
    s_signalsSent.fetch_add(1);
    const int fd = s_wakeWriteEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] auto written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void SignalResponseWatch::noteSignalsTaken()
{
    m_taken.store(s_signalsSent.load());
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(m_takenEvent, &one, sizeof one);
}

void SignalResponseWatch::run()
{
    for (;;) {
        pollfd waits[] = { { m_wakeReadEnd, POLLIN, 0 }, { m_stopEvent, POLLIN, 0 } };
        if (::poll(waits, 2, -1) < 0 && errno != EINTR)
            return;
        if (waits[1].revents)
            return;
        drain(m_wakeReadEnd);
        if (!awaitTaken(s_signalsSent.load()))
            return;
    }
}

bool SignalResponseWatch::awaitTaken(std::uint64_t sent)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(m_limitSeconds));
    while (m_taken.load() < sent) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0)
            endProcessBy(s_lastSignal.load(), m_limitSeconds);
        pollfd waits[] = { { m_takenEvent, POLLIN, 0 }, { m_stopEvent, POLLIN, 0 } };
        if (::poll(waits, 2, static_cast<int>(left)) < 0 && errno != EINTR)
            return false;
        if (waits[1].revents)
            return false;
        drain(m_takenEvent);
    }
    return true;
}

}
