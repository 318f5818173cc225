#include "app/editor/playback/EditorPlayback.h"

#include "app/editor/core/EditorCore.h"
#include "platform/playback/PreviewPlayer.h"

#include <cmath>

namespace kestrovane {

namespace {

// Rates this close to the clip's speed are that speed.
constexpr double rateTolerance = 0.001;
// A player that stopped closer to the end than this has played to it.
constexpr double endOfPlaybackSeconds = 0.05;

}

// A player that stands still is left to the stall restore, which knows whether it reached the end.
void EditorPlayback::syncPlaybackRateIfNeeded(double compositionTime, double hostTime)
{
    if (!isLivePlayback() || !playerHasItem() || m_player->rate() == 0)
        return;
    const double rate = playbackRate(compositionTime);
    if (std::abs(m_player->rate() - rate) <= rateTolerance)
        return;
    const auto playerRate = static_cast<float>(rate);
    m_player->setRate(playerRate);
    anchorPlaybackDisplayClock(wrappedCompositionTime(compositionTime), hostTime, true, playerRate);
}

void EditorPlayback::syncPlaybackRateAtClipBoundary(double hostTime)
{
    if (!isLivePlayback() || !playerHasItem())
        return;
    const double playerTime = m_player->currentTime();
    if (!std::isfinite(playerTime))
        return;
    const double time = clampedCompositionTime(playerTime);
    syncPlaybackRateIfNeeded(time, hostTime);
    m_currentTime.set(time);
}

// While playback is live the moving playhead is read from the display clock, which the ticks keep in
// step with the player; otherwise a tick is where the playhead is.
void EditorPlayback::updateCurrentTimeFromPlaybackObserver(double playerTime, double hostTime)
{
    if (m_suppressesPlaybackObserverTimeUntilInteraction)
        return;
    if (m_playbackIntent == PlaybackIntent::playing && !*m_isPlaying)
        return;
    const double time = clampedCompositionTime(playerTime);
    if (isLivePlayback()) {
        syncPlaybackRateIfNeeded(time, hostTime);
        if (shouldRestorePlaybackFromObserver(time))
            restoreLivePlaybackIfNeeded();
        // A looper wraps the player itself; the clock wraps on its own.
        if (!m_playbackLooper)
            reconcilePlaybackDisplayClock(time, hostTime);
        return;
    }
    m_currentTime.set(time);
    anchorPlaybackDisplayClock(time, hostTime, false);
}

bool EditorPlayback::shouldRestorePlaybackFromObserver(double compositionTime) const
{
    return m_playbackIntent == PlaybackIntent::playing && *m_isPlaying && playerHasItem()
        && compositionTime < m_core.project->effectiveDuration() - endOfPlaybackSeconds && m_player->rate() == 0;
}

void EditorPlayback::restoreLivePlaybackIfNeeded()
{
    if (m_playbackIntent != PlaybackIntent::playing || !playerHasItem())
        return;
    const double time = clampedCompositionTime(m_player->currentTime());
    if (m_player->rate() != 0 && m_player->timeControlStatus() == PreviewPlayer::TimeControlStatus::playing)
        return;
    const auto rate = static_cast<float>(playbackRate(time));
    m_player->setRate(rate);
    anchorPlaybackDisplayClock(wrappedCompositionTime(time), playbackHostNow(), true, rate > 0 ? rate : 0.0f);
    m_currentTime.set(time);
    m_isPlaying.set(true);
}

}
