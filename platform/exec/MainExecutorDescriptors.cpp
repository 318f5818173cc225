#include "platform/exec/MainExecutorDescriptors.h"

#include "platform/exec/MainExecutor.h"
#include "platform/fs/PosixError.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace kestrovane {

namespace {

void drain(int fd)
{
    std::uint64_t count = 0;
    while (::read(fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) { }
}

}

MainExecutorDescriptors::MainExecutorDescriptors(MainExecutor& executor)
    : m_executor(executor)
    , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_timer(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK))
{
    if (!m_wake)
        throw PosixError(errno, "eventfd");
    if (!m_timer)
        throw PosixError(errno, "timerfd_create");
    int wake = m_wake.get();
    m_executor.setWakeHandler([wake] {
        std::uint64_t one = 1;
        // A full counter still leaves the descriptor readable, which is all the loop needs.
        [[maybe_unused]] auto written = ::write(wake, &one, sizeof one);
    });
    armTimer();
}

MainExecutorDescriptors::~MainExecutorDescriptors()
{
    m_executor.setWakeHandler({});
}

void MainExecutorDescriptors::service()
{
    drain(m_wake.get());
    drain(m_timer.get());
    m_executor.runReady();
    armTimer();
}

void MainExecutorDescriptors::armTimer()
{
    itimerspec setting {};
    if (auto deadline = m_executor.nextDeadline()) {
        // An absolute time in the past fires at once; zero would disarm, so never pass it.
        double seconds = std::max(*deadline, 1e-9);
        double whole = std::floor(seconds);
        setting.it_value.tv_sec = static_cast<time_t>(whole);
        setting.it_value.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
        if (setting.it_value.tv_sec == 0 && setting.it_value.tv_nsec == 0)
            setting.it_value.tv_nsec = 1;
    }
    if (::timerfd_settime(m_timer.get(), TFD_TIMER_ABSTIME, &setting, nullptr) != 0)
        throw PosixError(errno, "timerfd_settime");
}

}
