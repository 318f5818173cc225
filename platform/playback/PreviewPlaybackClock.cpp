#include "platform/playback/PreviewPlaybackClock.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

void PreviewPlaybackClock::anchor(double itemTime, double hostTime, double rate, bool followsAudio)
{
    m_anchorItemTime = itemTime;
    m_anchorHostTime = hostTime;
    m_rate = std::isfinite(rate) && rate > 0 ? rate : 0;
    m_followsAudio = followsAudio && m_rate > 0;
    m_source = m_followsAudio ? Source::audio : Source::host;
    m_audioBase = itemTime;
    m_lastPlayed.reset();
    m_lastAdvanceHostTime = hostTime;
}

PreviewPlaybackClock::AudioChange PreviewPlaybackClock::observeAudio(double playedSeconds, double hostTime)
{
    if (!m_followsAudio || !std::isfinite(playedSeconds) || !std::isfinite(hostTime))
        return AudioChange::none;
    const bool advanced = playedSeconds > m_lastPlayed.value_or(0);
    if (!advanced) {
        if (m_source == Source::audio && hostTime - m_lastAdvanceHostTime >= audioStallSeconds) {
            // From the time the sound stood at, on the host clock.
            m_anchorHostTime = hostTime;
            m_source = Source::host;
            return AudioChange::stalled;
        }
        return AudioChange::none;
    }
    AudioChange change = AudioChange::none;
    if (m_source == Source::host) {
        // The time shown now stays; the sound counts on from it.
        m_audioBase = itemTime(hostTime) - playedSeconds * m_rate;
        m_source = Source::audio;
        change = AudioChange::rejoined;
    }
    m_lastPlayed = playedSeconds;
    m_lastAdvanceHostTime = hostTime;
    m_anchorItemTime = std::max(m_anchorItemTime, m_audioBase + playedSeconds * m_rate);
    m_anchorHostTime = hostTime;
    return change;
}

double PreviewPlaybackClock::itemTime(double hostTime) const
{
    // Following the sound, the clock shows what was last heard; between readings it holds.
    if (m_source == Source::audio)
        return m_anchorItemTime;
    return m_anchorItemTime + std::max(0.0, hostTime - m_anchorHostTime) * m_rate;
}

}
