#include "app/editor/EditorViewModel.h"

#include "app/editor/ClipTimelineLayout.h"
#include "app/editor/EditorLogs.h"
#include "platform/playback/PreviewPlayer.h"
#include "app/model/timeline/TimeMapping.h"
#include "platform/exec/Clock.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// Scrub seeks land on the player's time grid, close enough for the eye so that a fast drag stays fluid.
constexpr double seekTimeScale = 600;
constexpr double scrubSeekToleranceSeconds = 1.0 / 30;

}

double EditorViewModel::playbackDisplayTime() const
{
    const double compositionTime = currentPlaybackCompositionTime(m_services.mainExecutor->clock().continuousNow());
    return TimeMapping::compositionToDisplay(compositionTime, project->clips);
}

void EditorViewModel::notePlaybackInteraction()
{
    ++playbackInteractionRevision;
    suppressesPlaybackObserverTimeUntilInteraction = false;
}

// The playhead moves at once; the player follows, at once or after the scrub seek in flight.
void EditorViewModel::seek(double displayTime)
{
    notePlaybackInteraction();
    abandonVideoAnnotationMotionPreview();
    const double length = ClipTimelineLayout::compositionLength(project->clips);
    const double compositionTime = std::clamp(TimeMapping::displayToComposition(displayTime, project->clips), 0.0, std::max(length, 0.0));
    currentTime.set(compositionTime);
    reanchorPlaybackDisplayClock(m_services.mainExecutor->clock().continuousNow());
    if (!m_player)
        return;
    if (*isPreviewScrubbing && m_player->hasItem()) {
        queuedScrubSeek = PendingPlayerSeek { compositionTime };
        flushQueuedScrubSeekIfNeeded();
        return;
    }
    m_player->seek(compositionTime, 0, 0);
}

void EditorViewModel::endPreviewScrub()
{
    if (!*isPreviewScrubbing)
        return;
    notePlaybackInteraction();
    abandonVideoAnnotationMotionPreview();
    isPreviewScrubbing.set(false);
    flushQueuedScrubSeekIfNeeded();
}

// Only one scrub seek is in flight; its completion sends the newest waiting one, if the editor still exists.
void EditorViewModel::flushQueuedScrubSeekIfNeeded()
{
    if (!m_player || !m_player->hasItem() || isScrubSeekInFlight || !queuedScrubSeek)
        return;
    const double time = std::round(queuedScrubSeek->time * seekTimeScale) / seekTimeScale;
    queuedScrubSeek.reset();
    isScrubSeekInFlight = true;
    const auto sequence = ++scrubSeekSequence;
    const double tolerance = *isPreviewScrubbing ? scrubSeekToleranceSeconds : 0;
    m_player->seek(time, tolerance, tolerance, [weakEditor = weak_from_this(), sequence](bool) {
        const auto editor = weakEditor.lock();
        if (!editor || editor->scrubSeekSequence != sequence)
            return;
        editor->isScrubSeekInFlight = false;
        editor->flushQueuedScrubSeekIfNeeded();
    });
}

// A player without an item cannot run: the intent stays playing and isPlaying false until it can.
void EditorViewModel::play()
{
    finishVideoAnnotationTextInput();
    abandonVideoAnnotationMotionPreview();
    endPreviewScrub();
    playbackIntent = PlaybackIntent::playing;
    if (!m_player || !m_player->hasItem())
        return;
    m_player->play();
    m_player->setRate(static_cast<float>(playbackRate(*currentTime)));
    isPlaying.set(true);
    reanchorPlaybackDisplayClock(m_services.mainExecutor->clock().continuousNow());
}

void EditorViewModel::togglePlayPause()
{
    abandonVideoAnnotationMotionPreview();
    if (!*isPlaying) {
        play();
        return;
    }
    endPreviewScrub();
    const double hostTime = m_services.mainExecutor->clock().continuousNow();
    applyPauseState(currentPlaybackCompositionTime(hostTime), hostTime);
}

// The clock rests at the paused position, so the playhead stays where the viewer saw it.
void EditorViewModel::applyPauseState(double compositionTime, double hostTime)
{
    playbackIntent = PlaybackIntent::paused;
    if (m_player)
        m_player->pause();
    isPlaying.set(false);
    currentTime.set(compositionTime);
    reanchorPlaybackDisplayClock(hostTime);
    EditorLogs::editor().info("Playback paused");
}

}
