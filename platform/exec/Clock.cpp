#include "platform/exec/Clock.h"

#include <cmath>
#include <ctime>

namespace kestrovane {

namespace {

double secondsOn(clockid_t clock)
{
    timespec now {};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}

double Clock::monotonicNow() const
{
    return secondsOn(CLOCK_MONOTONIC);
}

double Clock::hostNow() const
{
    return monotonicNow();
}

const Clock& Clock::system()
{
    // Never destroyed: threads and the objects of other statics read the time until the process ends,
    // after a static clock's destructor has run at exit (a service link's reader ending then called
    // into a destroyed clock).
    static const SystemClock* const clock = new SystemClock;
    return *clock;
}

double SystemClock::continuousNow() const
{
    return secondsOn(CLOCK_BOOTTIME);
}

Iso8601::Instant SystemClock::wallNow() const
{
    return Iso8601::now();
}

ManualClock::ManualClock(Iso8601::Instant wallStart, double continuousStart)
    : m_wall(wallStart)
    , m_continuous(continuousStart)
{
}

double ManualClock::continuousNow() const
{
    std::lock_guard guard(m_lock);
    return m_continuous;
}

Iso8601::Instant ManualClock::wallNow() const
{
    std::lock_guard guard(m_lock);
    return m_wall;
}

double ManualClock::monotonicNow() const
{
    return continuousNow();
}

void ManualClock::advance(double seconds)
{
    std::lock_guard guard(m_lock);
    m_continuous += seconds;
    m_wall += std::chrono::microseconds(static_cast<std::int64_t>(std::llround(seconds * 1e6)));
}

}
