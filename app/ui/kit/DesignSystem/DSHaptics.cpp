#include "app/ui/kit/DesignSystem/DSHaptics.h"

#include "platform/exec/Clock.h"

namespace kestrovane {

DSHaptics::DSHaptics(const Clock& clock, Performer performer)
    : m_clock(clock)
    , m_performer(std::move(performer))
{
}

DSHaptics& DSHaptics::shared()
{
    static DSHaptics haptics(Clock::system(), [](Pattern) {});
    return haptics;
}

void DSHaptics::perform(Pattern pattern)
{
    {
        std::lock_guard lock(m_mutex);
        const double now = m_clock.continuousNow();
        if (now - m_lastTick < minimumInterval)
            return;
        m_lastTick = now;
    }
    if (m_performer)
        m_performer(pattern);
}

double DSHaptics::lastTick() const
{
    std::lock_guard lock(m_mutex);
    return m_lastTick;
}

}
