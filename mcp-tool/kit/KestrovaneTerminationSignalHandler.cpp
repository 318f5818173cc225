#include "mcp-tool/kit/KestrovaneTerminationSignalHandler.h"

#include "platform/fs/FileDescriptor.h"
#include "platform/fs/PosixError.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace kestrovane::mcp {

namespace {

sigset_t terminationSignals()
{
    sigset_t signals;
    ::sigemptyset(&signals);
    for (int signal : KestrovaneTerminationSignalHandler::handledSignals)
        ::sigaddset(&signals, signal);
    return signals;
}

}

// The reading thread and what it waits on; shared with the thread so that a stop() from any thread,
// its own included, never closes a descriptor under it.
struct KestrovaneTerminationSignalHandler::Sources {
    FileDescriptor signals;
    FileDescriptor wake;
    std::thread reader;
};

KestrovaneTerminationSignalHandler::KestrovaneTerminationSignalHandler(std::function<void()> cancelRun, std::function<void(int)> forceExit)
    : m_cancelRun(std::move(cancelRun))
    , m_forceExit(std::move(forceExit))
{
}

KestrovaneTerminationSignalHandler::~KestrovaneTerminationSignalHandler()
{
    stop();
}

void KestrovaneTerminationSignalHandler::blockTerminationSignals()
{
    const auto signals = terminationSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void KestrovaneTerminationSignalHandler::exitAtOnce(int status)
{
    ::_exit(status);
}

void KestrovaneTerminationSignalHandler::start()
{
    std::lock_guard lock(m_lock);
    if (m_isStarted)
        return;
    blockTerminationSignals();
    const auto signals = terminationSignals();
    auto sources = std::make_shared<Sources>();
    sources->signals = FileDescriptor(::signalfd(-1, &signals, SFD_CLOEXEC));
    if (!sources->signals)
        throw PosixError(errno, "signalfd");
    sources->wake = FileDescriptor(::eventfd(0, EFD_CLOEXEC));
    if (!sources->wake)
        throw PosixError(errno, "eventfd");
    m_isStarted = true;
    sources->reader = std::thread([this, raw = sources] {
        std::array<pollfd, 2> waits { pollfd { raw->signals.get(), POLLIN, 0 }, pollfd { raw->wake.get(), POLLIN, 0 } };
        for (;;) {
            if (::poll(waits.data(), waits.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (waits[1].revents != 0)
                return;
            signalfd_siginfo info {};
            if (::read(raw->signals.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                handle(static_cast<int>(info.ssi_signo));
        }
    });
    m_sources = std::move(sources);
}

void KestrovaneTerminationSignalHandler::handle(int signal)
{
    {
        std::unique_lock lock(m_lock);
        if (m_didReceiveSignal) {
            lock.unlock();
            m_forceExit(128 + signal);
            return;
        }
        m_didReceiveSignal = true;
    }
    m_cancelRun();
}

void KestrovaneTerminationSignalHandler::stop()
{
    std::shared_ptr<Sources> sources;
    {
        std::lock_guard lock(m_lock);
        sources = std::move(m_sources);
    }
    if (!sources)
        return;
    const std::uint64_t one = 1;
    if (::write(sources->wake.get(), &one, sizeof one) < 0) {
        // An eventfd write fails only when its counter is full, which already wakes the reader.
    }
    if (sources->reader.get_id() == std::this_thread::get_id())
        sources->reader.detach();
    else
        sources->reader.join();
}

}
