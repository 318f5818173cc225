#include "app/editor/playback/EditorPlayback.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/timeline/ClipTimelineLayout.h"
#include "platform/playback/PreviewPlayer.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

std::optional<double> EditorPlayback::playbackDisplayClockCompositionTime(double hostTime) const
{
    return m_playbackClock.compositionTime(hostTime, ClipTimelineLayout::compositionLength(m_core.project->clips));
}

double EditorPlayback::currentPlaybackCompositionTime(double hostTime) const
{
    const double length = ClipTimelineLayout::compositionLength(m_core.project->clips);
    const double base = PlaybackDisplayClock::clamped(*m_currentTime, length);
    if (!m_isPlaying.get() || m_isPreviewScrubbing.get() || m_playbackIntent != PlaybackIntent::playing)
        return base;

    if (auto clockTime = playbackDisplayClockCompositionTime(hostTime))
        return *clockTime;
    if (!m_player)
        return base;
    const double playerTime = m_player->currentTime();
    if (!std::isfinite(playerTime))
        return base;
    return PlaybackDisplayClock::clamped(playerTime, length);
}

void EditorPlayback::anchorPlaybackDisplayClock(double compositionTime, double hostTime, bool running, std::optional<double> rate)
{
    m_playbackClock.anchor(compositionTime, hostTime, rate.value_or(playbackRate(compositionTime)), running);
}

void EditorPlayback::reconcilePlaybackDisplayClock(double playerTime, double hostTime)
{
    const double length = ClipTimelineLayout::compositionLength(m_core.project->clips);
    if (auto anchorTime = m_playbackClock.reconciledAnchorTime(playerTime, hostTime, length))
        anchorPlaybackDisplayClock(PlaybackDisplayClock::wrapped(*anchorTime, length), hostTime, true);
}

void EditorPlayback::commitLivePlaybackPositionIfNeeded(double hostTime)
{
    if (!m_isPlaying.get() || m_isPreviewScrubbing.get() || m_playbackIntent != PlaybackIntent::playing)
        return;
    m_currentTime.set(currentPlaybackCompositionTime(hostTime));
}

// The composition runs every clip at its source rate; the player applies each clip's speed as its
// rate while the playhead crosses it. The composition's end still plays at the last clip's speed.
double EditorPlayback::playbackRate(double compositionTime) const
{
    const auto& clips = m_core.project->clips;
    const double time = PlaybackDisplayClock::clamped(compositionTime, ClipTimelineLayout::compositionLength(clips));
    const auto index = ClipTimelineLayout::clipIndexAtTimelineTime(clips, time, true);
    return index ? clips[*index].effectiveSpeed() : 1;
}

// The clock keeps extrapolating through a speed change during playback, from the new playhead at the
// new rate; otherwise it rests there.
void EditorPlayback::reanchorPlaybackDisplayClock(double hostTime)
{
    const bool running = *m_isPlaying && m_playbackIntent == PlaybackIntent::playing && !*m_isPreviewScrubbing;
    const double total = m_core.project->effectiveDuration();
    const double playhead = *m_currentTime;
    const double anchor = running ? PlaybackDisplayClock::wrapped(playhead, total) : PlaybackDisplayClock::clamped(playhead, total);
    anchorPlaybackDisplayClock(anchor, hostTime, running, playbackRate(playhead));
}

void EditorPlayback::followClipSpeedChange(double hostTime)
{
    reanchorPlaybackDisplayClock(hostTime);
    if (*m_isPlaying && m_player)
        m_player->setRate(static_cast<float>(playbackRate(*m_currentTime)));
}

}
