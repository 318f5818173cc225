#pragma once

#include <chrono>
#include <cstdint>

namespace kestrovane {

// The ticks of a screen capture, one a period. A grab that runs late moves the next tick on rather than
// catching up with a burst; the ticks it passed by are missed, and a changed screen at one of them is a
// picture the capture never grabbed.
struct CaptureTickSchedule {
    using Clock = std::chrono::steady_clock;

    struct Step {
        Clock::time_point next;
        // The ticks after `deadline` that passed before `now`, which the grab at `now` cannot serve.
        std::uint64_t missedTicks = 0;
    };

    // The step of a grab made at `now` for the tick due at `deadline`; period above 0.
    static Step after(Clock::time_point deadline, Clock::time_point now, Clock::duration period)
    {
        if (now <= deadline + period)
            return { deadline + period, 0 };
        // Ticks d + p ... strictly before now are missed; a tick falling exactly at now is the next one.
        const auto late = (now - deadline).count();
        const auto step = period.count();
        return { now, static_cast<std::uint64_t>((late + step - 1) / step - 1) };
    }
};

}
