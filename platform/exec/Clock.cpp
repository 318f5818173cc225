#include "platform/exec/Clock.h"

#include <cmath>
#include <ctime>

namespace kestrovane {

const Clock& Clock::system()
{
    static const SystemClock clock;
    return clock;
}

double SystemClock::continuousNow() const
{
    timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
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

void ManualClock::advance(double seconds)
{
    std::lock_guard guard(m_lock);
    m_continuous += seconds;
    m_wall += std::chrono::microseconds(static_cast<std::int64_t>(std::llround(seconds * 1e6)));
}

}
