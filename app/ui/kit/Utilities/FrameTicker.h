#pragma once

#include "app/ui/kit/Utilities/DisplayTickSource.h"

#include <QTimer>

#include <cstdint>

namespace kestrovane {

class Clock;

// Display ticks from a timer, as no refresh callback reaches a widget: a single-shot precise timer is
// armed anew at each tick for the next deadline start + n / rate on the clock's continuous time. A
// repeating timer would not do: its whole-millisecond interval (16 ms for 60 Hz) drifts against the
// display and beats with 30 and 60 fps video. A late tick stands for the latest deadline passed and
// the next one is the first still ahead, so a busy thread never gets a burst. Runs at the preferred
// rate of its range. Nothing waits on the display, so it ticks alike on every X server and compositor.
class FrameTicker final : public DisplayTickSource {
public:
    FrameTicker(const Clock&, FrameRateRange, Tick);
    ~FrameTicker() override;
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

    FrameRateRange preferredFrameRateRange() const override { return m_range; }
    bool isPaused() const override { return m_paused; }
    // Running again counts deadlines from the moment it starts.
    void setPaused(bool) override;

private:
    double deadline(std::int64_t index) const;
    void arm();
    void fire();

    const Clock& m_clock;
    FrameRateRange m_range;
    double m_rate;
    Tick m_tick;
    QTimer m_timer;
    bool m_paused = true;
    double m_start = 0;
    // The number of the next deadline after the start.
    std::int64_t m_next = 1;
};

}
