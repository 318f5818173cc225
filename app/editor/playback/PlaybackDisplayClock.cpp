#include "app/editor/playback/PlaybackDisplayClock.h"

#include <cmath>

namespace kestrovane {

namespace {

// Within this much of the player the clock is left alone; from the snap distance on it jumps.
constexpr double reconcileDeadBand = 0.12;
constexpr double reconcileSnapDistance = 0.8;
constexpr double reconcilePull = 0.03;

}

double PlaybackDisplayClock::clamped(double time, double compositionLength)
{
    const double held = compositionLength < time ? compositionLength : time;
    return held >= 0 ? held : 0;
}

double PlaybackDisplayClock::wrapped(double time, double compositionLength)
{
    if (!(compositionLength > 0) || !std::isfinite(time))
        return 0;
    double remainder = std::fmod(time, compositionLength);
    if (remainder < 0)
        remainder += compositionLength;
    // A tiny negative remainder rounds up to the length itself, which is the start again.
    return remainder < compositionLength ? remainder : 0;
}

std::optional<double> PlaybackDisplayClock::compositionTime(double hostTime, double compositionLength) const
{
    if (!m_isRunning || !(m_anchorHostTime > 0))
        return std::nullopt;
    if (!(compositionLength > 0))
        return std::nullopt;

    // A host time before the anchor, or one that is no number, holds the clock at its anchor.
    const double elapsed = hostTime - m_anchorHostTime;
    return wrapped(m_anchorCompositionTime + (elapsed >= 0 ? elapsed : 0) * m_rate, compositionLength);
}

std::optional<double> PlaybackDisplayClock::reconciledAnchorTime(double playerTime, double hostTime, double compositionLength) const
{
    if (!(compositionLength > 0))
        return std::nullopt;
    const double player = wrapped(playerTime, compositionLength);
    const auto shown = compositionTime(hostTime, compositionLength);
    if (!shown)
        return player;
    double error = player - *shown;
    if (error > compositionLength / 2)
        error -= compositionLength;
    else if (error < -compositionLength / 2)
        error += compositionLength;
    if (std::fabs(error) < reconcileDeadBand)
        return std::nullopt;
    return std::fabs(error) >= reconcileSnapDistance ? *shown + error : *shown + reconcilePull * error;
}

void PlaybackDisplayClock::anchor(double compositionTime, double hostTime, double rate, bool running)
{
    m_anchorCompositionTime = compositionTime;
    m_anchorHostTime = hostTime;
    // Written so that a NaN rate, too, holds the clock.
    m_rate = rate > 0 ? rate : 0;
    m_isRunning = running;
}

}
