#include "app/editor/EditorViewModel.h"

#include "app/editor/ClipTimelineLayout.h"
#include "app/editor/PreviewPlayer.h"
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
    const double base = std::isnan(*currentTime) ? 0 : std::max(std::min(*currentTime, length), 0.0);
    if (!isPlaying.get() || isPreviewScrubbing.get() || playbackIntent != PlaybackIntent::playing)
        return base;

    if (auto clockTime = playbackDisplayClockCompositionTime(hostTime))
        return *clockTime;
    if (!m_player)
        return base;
    const double playerTime = m_player->currentTime();
    if (!std::isfinite(playerTime))
        return base;
    return std::max(std::min(playerTime, length), 0.0);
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
    const double length = ClipTimelineLayout::compositionLength(clips);
    const double time = std::clamp(compositionTime, 0.0, std::max(length, 0.0));
    const auto index = ClipTimelineLayout::clipIndexAtTimelineTime(clips, time, true);
    return index ? clips[*index].effectiveSpeed() : 1;
}

}
