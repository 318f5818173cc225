#pragma once

#include <functional>

namespace kestrovane {

// How many ticks a second a display tick source may run at.
struct FrameRateRange {
    double minimum = 0;
    double maximum = 0;
    double preferred = 0;

    // The range for a screen refreshing at the rate: at most 60 ticks a second, allowed down to 30 (or
    // to the rate itself below 30). A screen that reports 0 or no number is taken as a 60 Hz one.
    static FrameRateRange forScreenRefreshRate(double refreshRate);

    bool operator==(const FrameRateRange&) const = default;
};

// Ticks at the display's refresh for views that draw their own frames. Each tick carries its target
// time: the moment on the clock's continuous seconds it stands for. Starts paused. Main thread only;
// the tick may release its source.
class DisplayTickSource {
public:
    using Tick = std::function<void(double targetTime)>;

    virtual ~DisplayTickSource() = default;

    virtual FrameRateRange preferredFrameRateRange() const = 0;
    virtual bool isPaused() const = 0;
    virtual void setPaused(bool) = 0;
};

}
