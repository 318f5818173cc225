#include "app/ui/kit/Utilities/FrameTicker.h"

#include "platform/exec/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kestrovane {

namespace {

// A timer may fire up to a millisecond before its deadline; this early it counts as on time.
constexpr double onTimeMargin = 0.0005;

}

FrameTicker::FrameTicker(const Clock& clock, FrameRateRange range, Tick tick)
    : m_clock(clock)
    , m_range(range)
    , m_rate(std::isfinite(range.preferred) && range.preferred > 0 ? range.preferred : 60)
    , m_tick(std::move(tick))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { fire(); });
}

FrameTicker::~FrameTicker() = default;

void FrameTicker::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (paused) {
        m_timer.stop();
        return;
    }
    m_start = m_clock.continuousNow();
    m_next = 1;
    arm();
}

double FrameTicker::deadline(std::int64_t index) const
{
    return m_start + static_cast<double>(index) / m_rate;
}

void FrameTicker::arm()
{
    const double wait = std::max(0.0, deadline(m_next) - m_clock.continuousNow());
    m_timer.start(std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(wait * 1000))));
}

void FrameTicker::fire()
{
    if (m_paused)
        return;
    const double now = m_clock.continuousNow();
    if (now < deadline(m_next) - onTimeMargin) {
        arm();
        return;
    }
    const auto passed = static_cast<std::int64_t>(std::floor((now - m_start) * m_rate + onTimeMargin * m_rate));
    const std::int64_t index = std::max(m_next, passed);
    m_next = index + 1;
    arm();
    // The tick may release the ticker: nothing of it is touched afterwards.
    const Tick tick = m_tick;
    tick(deadline(index));
}

}
