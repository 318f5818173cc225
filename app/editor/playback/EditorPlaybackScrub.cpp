#include "app/editor/playback/EditorPlayback.h"

#include "app/editor/core/EditorCore.h"
#include "app/model/timeline/TimeMapping.h"
#include "platform/playback/PreviewPlayer.h"

namespace kestrovane {

namespace {

// Scrub seeks may land a frame beside their target, so that a fast drag stays fluid; the seek after
// the drag is exact.
constexpr double scrubSeekToleranceSeconds = 1.0 / 30;

}

// The playhead moves at once; the player follows, at once or after the scrub seek in flight.
void EditorPlayback::seek(double displayTime)
{
    notePlaybackInteraction();
    const double time = clampedCompositionTime(TimeMapping::displayToComposition(displayTime, m_core.project->clips));
    ++m_playbackStartSeekSequence;
    m_currentTime.set(time);
    const bool live = isLivePlayback();
    anchorPlaybackDisplayClock(live ? wrappedCompositionTime(time) : clampedCompositionTime(time), playbackHostNow(), live);
    if (!*m_isPreviewScrubbing) {
        performImmediateSeek(PendingPlayerSeek { time });
        return;
    }
    if (!playerHasItem())
        return;
    m_scrubSeeks.queued = PendingPlayerSeek { time };
    if (!m_scrubSeeks.isInFlight)
        flushQueuedScrubSeekIfNeeded();
}

// An exact seek that supersedes every scrub seek.
void EditorPlayback::performImmediateSeek(PendingPlayerSeek seek)
{
    if (!playerHasItem())
        return;
    m_scrubSeeks.queued.reset();
    m_scrubSeeks.isInFlight = false;
    ++m_scrubSeeks.sequence;
    m_player->cancelPendingSeeks();
    m_player->seek(playerSeekTime(seek.time), 0, 0, [weakPlayback = m_core.weakReference(*this), seek](bool finished) {
        const auto playback = weakPlayback.lock();
        if (playback && finished)
            playback->followLandedSeek(seek);
    });
}

// Only one scrub seek is in flight; its completion sends the newest waiting one.
void EditorPlayback::flushQueuedScrubSeekIfNeeded()
{
    if (!playerHasItem() || m_scrubSeeks.isInFlight || !m_scrubSeeks.queued)
        return;
    const PendingPlayerSeek target = *m_scrubSeeks.queued;
    m_scrubSeeks.queued.reset();
    m_scrubSeeks.isInFlight = true;
    const auto sequence = ++m_scrubSeeks.sequence;
    const double tolerance = *m_isPreviewScrubbing ? scrubSeekToleranceSeconds : 0;
    m_player->seek(playerSeekTime(target.time), tolerance, tolerance, [weakPlayback = m_core.weakReference(*this), sequence, target](bool finished) {
        const auto playback = weakPlayback.lock();
        if (!playback || playback->m_scrubSeeks.sequence != sequence)
            return;
        playback->m_scrubSeeks.isInFlight = false;
        if (playback->m_scrubSeeks.queued) {
            playback->flushQueuedScrubSeekIfNeeded();
            return;
        }
        if (finished)
            playback->followLandedSeek(target);
    });
}

// A seek that landed while playback runs is where playback goes on from.
void EditorPlayback::followLandedSeek(PendingPlayerSeek seek)
{
    if (!*m_isPlaying || *m_isPreviewScrubbing)
        return;
    anchorPlaybackDisplayClock(wrappedCompositionTime(seek.time), playbackHostNow(), true);
    m_currentTime.set(seek.time);
}

void EditorPlayback::beginPreviewScrub()
{
    if (*m_isPreviewScrubbing)
        return;
    notePlaybackInteraction();
    m_isPreviewScrubbing.set(true);
}

// Scrubbing has ended, so the last seek is exact: to the queued target, else to the playhead shown.
void EditorPlayback::endPreviewScrub()
{
    if (!*m_isPreviewScrubbing)
        return;
    notePlaybackInteraction();
    m_isPreviewScrubbing.set(false);
    if (!m_scrubSeeks.queued)
        m_scrubSeeks.queued = PendingPlayerSeek { *m_currentTime };
    flushQueuedScrubSeekIfNeeded();
}

}
