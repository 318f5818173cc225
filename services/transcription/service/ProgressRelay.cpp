#include "services/transcription/service/ProgressRelay.h"

#include "platform/exec/Clock.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

ProgressRelay::ProgressRelay(std::string jobID, Receiver receiver, MainExecutor& timers)
    : m_jobID(std::move(jobID))
    , m_receiver(std::move(receiver))
    , m_timers(timers)
{
}

ProgressRelay::~ProgressRelay()
{
    m_timer.cancel();
}

void ProgressRelay::report(double fraction)
{
    if (!std::isfinite(fraction))
        return;
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    {
        std::lock_guard guard(m_lock);
        if (clamped <= m_fraction)
            return;
        m_fraction = clamped;
    }
    m_receiver(m_jobID, clamped);
}

void ProgressRelay::startHeartbeat(double interval)
{
    {
        std::lock_guard guard(m_lock);
        m_beating = true;
    }
    schedule(m_timers.clock().continuousNow() + interval, interval);
}

void ProgressRelay::stopHeartbeat()
{
    MainExecutor::Scheduled timer;
    {
        std::lock_guard guard(m_lock);
        m_beating = false;
        timer = m_timer;
    }
    timer.cancel();
}

// Each beat is due a whole number of intervals after the start, so the beats do not drift however
// late one of them runs.
void ProgressRelay::schedule(double deadline, double interval)
{
    std::weak_ptr<ProgressRelay> weak = weak_from_this();
    std::lock_guard guard(m_lock);
    if (!m_beating)
        return;
    m_timer = m_timers.postAfter(deadline - m_timers.clock().continuousNow(), [weak, deadline, interval] {
        auto relay = weak.lock();
        if (!relay)
            return;
        relay->beat();
        relay->schedule(deadline + interval, interval);
    });
}

void ProgressRelay::beat()
{
    double fraction = 0;
    {
        std::lock_guard guard(m_lock);
        if (!m_beating)
            return;
        fraction = m_fraction;
    }
    m_receiver(m_jobID, fraction);
}

}
