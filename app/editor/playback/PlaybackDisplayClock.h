#pragma once

#include <optional>

namespace kestrovane {

// The clock the preview and the playhead follow between the player's own time reports, so that both
// move smoothly: an anchor (a composition time at a host time) and the rate it runs at from there. It
// loops with the player, hence the wrap into the composition. Host times are the executor clock's
// continuous seconds.
class PlaybackDisplayClock {
public:
    // The composition time the running clock shows at the host time, wrapped into a composition of the
    // length; none while the clock is stopped or unanchored, or the composition is empty.
    std::optional<double> compositionTime(double hostTime, double compositionLength) const;
    // A rate that is not above 0 holds the clock at its anchor.
    void anchor(double compositionTime, double hostTime, double rate, bool running);

    double anchorCompositionTime() const { return m_anchorCompositionTime; }
    double anchorHostTime() const { return m_anchorHostTime; }
    double rate() const { return m_rate; }
    bool isRunning() const { return m_isRunning; }

private:
    double m_anchorCompositionTime = 0;
    double m_anchorHostTime = 0;
    double m_rate = 1;
    bool m_isRunning = false;
};

}
