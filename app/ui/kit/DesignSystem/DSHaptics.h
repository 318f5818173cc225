#pragma once

#include <functional>
#include <mutex>

namespace kestrovane {

class Clock;

// The kit's haptic feedback, throttled: one time stamp shared by every caller, and a pattern plays
// only when at least 0.06 s have passed since the last one that played. This desktop has no haptic
// device, so the application's performer does nothing; the throttle is kept so callers behave as the
// design expects.
class DSHaptics {
public:
    enum class Pattern { alignment, levelChange };
    using Performer = std::function<void(Pattern)>;

    static constexpr double minimumInterval = 0.06;

    // Times on the clock's continuous time; lastTick starts at 0.
    DSHaptics(const Clock&, Performer);

    // The application's: the system clock and a performer that does nothing.
    static DSHaptics& shared();

    void perform(Pattern);
    double lastTick() const;

private:
    const Clock& m_clock;
    Performer m_performer;
    mutable std::mutex m_mutex;
    double m_lastTick = 0;
};

}
