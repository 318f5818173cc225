#include "app/editor/EditorViewModel.h"

#include "app/editor/timeline/ClipTimelineLayout.h"
#include "platform/playback/PreviewPlayer.h"
#include "app/editor/playback/PlaybackDisplayClock.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

std::optional<double> EditorViewModel::playbackDisplayClockCompositionTime(double hostTime) const
{
    return m_playbackClock->compositionTime(hostTime, ClipTimelineLayout::compositionLength(project->clips));
}

double EditorViewModel::currentPlaybackCompositionTime(double hostTime) const
{
    const double length = ClipTimelineLayout::compositionLength(project->clips);
    const double base = PlaybackDisplayClock::clamped(*currentTime, length);
    if (!isPlaying.get() || isPreviewScrubbing.get() || playbackIntent != PlaybackIntent::playing)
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

void EditorViewModel::anchorPlaybackDisplayClock(double compositionTime, double hostTime, bool running, std::optional<double> rate)
{
    m_playbackClock->anchor(compositionTime, hostTime, rate.value_or(playbackRate(compositionTime)), running);
}

void EditorViewModel::reconcilePlaybackDisplayClock(double playerTime, double hostTime)
{
    const double length = ClipTimelineLayout::compositionLength(project->clips);
    if (auto anchorTime = m_playbackClock->reconciledAnchorTime(playerTime, hostTime, length))
        anchorPlaybackDisplayClock(PlaybackDisplayClock::wrapped(*anchorTime, length), hostTime, true);
}

void EditorViewModel::commitLivePlaybackPositionIfNeeded(double hostTime)
{
    if (!isPlaying.get() || isPreviewScrubbing.get() || playbackIntent != PlaybackIntent::playing)
        return;
    currentTime.set(currentPlaybackCompositionTime(hostTime));
}

// The composition runs every clip at its source rate; the player applies each clip's speed as its
// rate while the playhead crosses it. The composition's end still plays at the last clip's speed.
double EditorViewModel::playbackRate(double compositionTime) const
{
    const auto& clips = project->clips;
    const double time = PlaybackDisplayClock::clamped(compositionTime, ClipTimelineLayout::compositionLength(clips));
    const auto index = ClipTimelineLayout::clipIndexAtTimelineTime(clips, time, true);
    return index ? clips[*index].effectiveSpeed() : 1;
}

// The clock keeps extrapolating through a speed change during playback, from the new playhead at the
// new rate; otherwise it rests there.
void EditorViewModel::reanchorPlaybackDisplayClock(double hostTime)
{
    const bool running = *isPlaying && playbackIntent == PlaybackIntent::playing && !*isPreviewScrubbing;
    const double total = project->effectiveDuration();
    const double playhead = *currentTime;
    const double anchor = running ? PlaybackDisplayClock::wrapped(playhead, total) : PlaybackDisplayClock::clamped(playhead, total);
    anchorPlaybackDisplayClock(anchor, hostTime, running, playbackRate(playhead));
}

}
