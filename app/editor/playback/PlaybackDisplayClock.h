#pragma once

#include <optional>

namespace kestrovane {

// The clock the preview and the playhead follow between the player's own time reports, so that both
// move smoothly: an anchor (a composition time at a host time) and the rate it runs at from there. It
// loops with the player, hence the wrap into the composition. Host times are the executor clock's
// continuous seconds.
class PlaybackDisplayClock {
public:
    // The time held within a composition of the length: at most the length, and 0 for a negative time
    // or one that is no number.
    static double clamped(double time, double compositionLength);
    // The time wrapped into a composition of the length, as looped playback reaches it; 0 for an
    // empty composition or a time that is not finite.
    static double wrapped(double time, double compositionLength);

    // The composition time the running clock shows at the host time, wrapped into a composition of the
    // length; none while the clock is stopped or unanchored, or the composition is empty.
    std::optional<double> compositionTime(double hostTime, double compositionLength) const;
    // A rate that is not above 0 holds the clock at its anchor.
    void anchor(double compositionTime, double hostTime, double rate, bool running);
    // Where to anchor anew so the clock follows the player's reported time: the player's own time when
    // the clock shows none; none (keep the anchor) while the two differ by less than 0.12 s the shorter
    // way around the loop; else the clock moved by 3 % of the difference, or all of it from 0.8 s on.
    // The answer is not wrapped yet. None for an empty composition.
    std::optional<double> reconciledAnchorTime(double playerTime, double hostTime, double compositionLength) const;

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
