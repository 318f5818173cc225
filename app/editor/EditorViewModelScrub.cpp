#include "app/editor/EditorViewModel.h"

#include "app/model/timeline/TimeMapping.h"
#include "platform/playback/PreviewPlayer.h"

namespace kestrovane {

namespace {

// Scrub seeks may land a frame beside their target, so that a fast drag stays fluid; the seek after
// the drag is exact.
constexpr double scrubSeekToleranceSeconds = 1.0 / 30;

}

// The playhead moves at once; the player follows, at once or after the scrub seek in flight.
void EditorViewModel::seek(double displayTime)
{
    notePlaybackInteraction();
    const double time = clampedCompositionTime(TimeMapping::displayToComposition(displayTime, project->clips));
    ++playbackStartSeekSequence;
    currentTime.set(time);
    const bool live = isLivePlayback();
    anchorPlaybackDisplayClock(live ? wrappedCompositionTime(time) : clampedCompositionTime(time), playbackHostNow(), live);
    if (!*isPreviewScrubbing) {
        performImmediateSeek(PendingPlayerSeek { time });
        return;
    }
    if (!playerHasItem())
        return;
    queuedScrubSeek = PendingPlayerSeek { time };
    if (!isScrubSeekInFlight)
        flushQueuedScrubSeekIfNeeded();
}

// An exact seek that supersedes every scrub seek.
void EditorViewModel::performImmediateSeek(PendingPlayerSeek seek)
{
    if (!playerHasItem())
        return;
    queuedScrubSeek.reset();
    isScrubSeekInFlight = false;
    ++scrubSeekSequence;
    m_player->cancelPendingSeeks();
    m_player->seek(playerSeekTime(seek.time), 0, 0, [weakEditor = weak_from_this(), seek](bool finished) {
        const auto editor = weakEditor.lock();
        if (editor && finished)
            editor->followLandedSeek(seek);
    });
}

// Only one scrub seek is in flight; its completion sends the newest waiting one.
void EditorViewModel::flushQueuedScrubSeekIfNeeded()
{
    if (!playerHasItem() || isScrubSeekInFlight || !queuedScrubSeek)
        return;
    const PendingPlayerSeek target = *queuedScrubSeek;
    queuedScrubSeek.reset();
    isScrubSeekInFlight = true;
    const auto sequence = ++scrubSeekSequence;
    const double tolerance = *isPreviewScrubbing ? scrubSeekToleranceSeconds : 0;
    m_player->seek(playerSeekTime(target.time), tolerance, tolerance, [weakEditor = weak_from_this(), sequence, target](bool finished) {
        const auto editor = weakEditor.lock();
        if (!editor || editor->scrubSeekSequence != sequence)
            return;
        editor->isScrubSeekInFlight = false;
        if (editor->queuedScrubSeek) {
            editor->flushQueuedScrubSeekIfNeeded();
            return;
        }
        if (finished)
            editor->followLandedSeek(target);
    });
}

// A seek that landed while playback runs is where playback goes on from.
void EditorViewModel::followLandedSeek(PendingPlayerSeek seek)
{
    if (!*isPlaying || *isPreviewScrubbing)
        return;
    anchorPlaybackDisplayClock(wrappedCompositionTime(seek.time), playbackHostNow(), true);
    currentTime.set(seek.time);
}

void EditorViewModel::beginPreviewScrub()
{
    if (*isPreviewScrubbing)
        return;
    notePlaybackInteraction();
    isPreviewScrubbing.set(true);
}

// Scrubbing has ended, so the last seek is exact: to the queued target, else to the playhead shown.
void EditorViewModel::endPreviewScrub()
{
    if (!*isPreviewScrubbing)
        return;
    notePlaybackInteraction();
    isPreviewScrubbing.set(false);
    if (!queuedScrubSeek)
        queuedScrubSeek = PendingPlayerSeek { *currentTime };
    flushQueuedScrubSeekIfNeeded();
}

}
