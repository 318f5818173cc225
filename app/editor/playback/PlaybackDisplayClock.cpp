#include "app/editor/playback/PlaybackDisplayClock.h"

#include <cmath>

namespace kestrovane {

std::optional<double> PlaybackDisplayClock::compositionTime(double hostTime, double compositionLength) const
{
    if (!m_isRunning || !(m_anchorHostTime > 0))
        return std::nullopt;
    if (!(compositionLength > 0))
        return std::nullopt;

    // A host time before the anchor holds the clock at its anchor; a NaN one falls through to 0 below.
    const double elapsed = hostTime - m_anchorHostTime;
    const double time = m_anchorCompositionTime + (elapsed < 0 ? 0 : elapsed) * m_rate;
    double wrapped = std::fmod(time, compositionLength);
    if (wrapped < 0)
        wrapped += compositionLength;
    if (!std::isfinite(wrapped) || wrapped >= compositionLength)
        return 0;
    return wrapped;
}

void PlaybackDisplayClock::anchor(double compositionTime, double hostTime, double rate, bool running)
{
    m_anchorCompositionTime = compositionTime;
    m_anchorHostTime = hostTime;
    m_rate = rate > 0 ? rate : 0;
    m_isRunning = running;
}

}
