#include "app/editor/EditorViewModel.h"

#include "app/editor/ClipTimelineLayout.h"
#include "app/editor/PreviewPlayer.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

// The display clock runs between the player's own reports, so the preview and the playhead move
// smoothly; it loops with the player, hence the wrap into the composition.
std::optional<double> EditorViewModel::playbackDisplayClockCompositionTime(double hostTime) const
{
    if (!isPlaybackDisplayClockRunning || !(playbackDisplayClockAnchorHostTime > 0))
        return std::nullopt;
    const double length = ClipTimelineLayout::compositionLength(project->clips);
    if (!(length > 0))
        return std::nullopt;

    // A host time before the anchor holds the clock at its anchor; a NaN one falls through to 0 below.
    const double elapsed = hostTime - playbackDisplayClockAnchorHostTime;
    const double time = playbackDisplayClockAnchorCompositionTime + (elapsed < 0 ? 0 : elapsed) * playbackDisplayClockRate;
    double wrapped = std::fmod(time, length);
    if (wrapped < 0)
        wrapped += length;
    if (!std::isfinite(wrapped) || wrapped >= length)
        return 0;
    return wrapped;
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
