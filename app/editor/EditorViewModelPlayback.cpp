#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorLogs.h"
#include "app/editor/playback/PlaybackDisplayClock.h"
#include "app/model/timeline/TimeMapping.h"
#include "platform/exec/Clock.h"
#include "platform/log/Log.h"
#include "platform/media/MediaTime.h"
#include "platform/playback/PreviewPlayer.h"
#include "platform/playback/PreviewPlayerLooper.h"
#include "platform/playback/PreviewPlayerQueue.h"

#include <cmath>

namespace kestrovane {

namespace {

// The seek that comes before a start may land a little beside the playhead; so may a player at rest
// that counts as already there.
constexpr double startSeekToleranceSeconds = 1.0 / 120;
// A start this close to the end plays from the beginning instead.
constexpr double endOfCompositionSeconds = 0.0005;

}

double EditorViewModel::playbackHostNow() const
{
    return m_services.mainExecutor->clock().continuousNow();
}

double EditorViewModel::playerSeekTime(double seconds)
{
    return MediaTime::makeWithSeconds(seconds, 600).seconds();
}

double EditorViewModel::clampedCompositionTime(double time) const
{
    return PlaybackDisplayClock::clamped(time, project->effectiveDuration());
}

double EditorViewModel::wrappedCompositionTime(double time) const
{
    return PlaybackDisplayClock::wrapped(time, project->effectiveDuration());
}

bool EditorViewModel::isLivePlayback() const
{
    return *isPlaying && !*isPreviewScrubbing && playbackIntent == PlaybackIntent::playing;
}

bool EditorViewModel::playerHasItem() const
{
    return m_player && m_player->hasItem();
}

double EditorViewModel::playbackDisplayTime() const
{
    return TimeMapping::compositionToDisplay(currentPlaybackCompositionTime(playbackHostNow()), project->clips);
}

void EditorViewModel::notePlaybackInteraction()
{
    ++playbackInteractionRevision;
    suppressesPlaybackObserverTimeUntilInteraction = false;
    m_annotations->abandonVideoAnnotationMotionPreview();
}

// Playing from the end restarts from the beginning; elsewhere the player is seeked there first unless
// it already sits at the playhead.
void EditorViewModel::play()
{
    m_annotations->finishVideoAnnotationTextInput();
    notePlaybackInteraction();
    if (*isPreviewScrubbing)
        endPreviewScrub();
    const double start = clampedCompositionTime(currentPlaybackCompositionTime(playbackHostNow()));
    playbackIntent = PlaybackIntent::playing;
    if (start >= project->effectiveDuration() - endOfCompositionSeconds) {
        beginPlayback(0, true);
        return;
    }
    bool seekingFirst = true;
    if (m_player) {
        const double playerTime = m_player->currentTime();
        if (std::isfinite(playerTime))
            seekingFirst = std::abs(clampedCompositionTime(playerTime) - start) > startSeekToleranceSeconds;
    }
    beginPlayback(start, seekingFirst);
}

void EditorViewModel::beginPlayback(double from, bool seekingFirst)
{
    if (!playerHasItem())
        return;
    const double start = clampedCompositionTime(from);
    currentTime.set(start);
    anchorPlaybackDisplayClock(start, playbackHostNow(), false);
    if (!seekingFirst) {
        finishPlaybackStart(start);
        return;
    }
    const auto sequence = ++playbackStartSeekSequence;
    m_player->cancelPendingSeeks();
    m_player->seek(playerSeekTime(start), startSeekToleranceSeconds, startSeekToleranceSeconds,
        [weakEditor = weak_from_this(), sequence, start](bool finished) {
            const auto editor = weakEditor.lock();
            if (editor && finished && editor->playbackStartSeekSequence == sequence && editor->playbackIntent == PlaybackIntent::playing)
                editor->finishPlaybackStart(start);
        });
}

void EditorViewModel::finishPlaybackStart(double from)
{
    if (playbackIntent != PlaybackIntent::playing || !playerHasItem())
        return;
    const double start = clampedCompositionTime(from);
    const auto rate = static_cast<float>(playbackRate(start));
    m_player->setRate(rate);
    // Read after the player started, so the clock starts with it.
    anchorPlaybackDisplayClock(wrappedCompositionTime(start), playbackHostNow(), true, rate);
    currentTime.set(start);
    isPlaying.set(true);
    EditorLogs::editor().info("Playback started at speed %fx", { publicField("speed", static_cast<double>(rate)) });
}

void EditorViewModel::togglePlayPause()
{
    if (!*isPlaying)
        play();
    else
        pause();
}

void EditorViewModel::pause()
{
    notePlaybackInteraction();
    if (*isPreviewScrubbing)
        endPreviewScrub();
    const double hostTime = playbackHostNow();
    applyPauseState(currentPlaybackCompositionTime(hostTime), hostTime);
}

// The player is not seeked: the playhead stays where the clock says playback was.
void EditorViewModel::applyPauseState(double compositionTime, double hostTime)
{
    playbackIntent = PlaybackIntent::paused;
    ++playbackStartSeekSequence;
    if (m_player)
        m_player->pause();
    isPlaying.set(false);
    anchorPlaybackDisplayClock(clampedCompositionTime(compositionTime), hostTime, false);
    currentTime.set(compositionTime);
    EditorLogs::editor().info("Playback paused");
}

// The playhead then stays at the time the user last saw until the next interaction, whatever the
// player's observers report.
void EditorViewModel::pauseForApplicationDeactivation()
{
    const bool pendingScrub = isScrubSeekInFlight || queuedScrubSeek.has_value();
    if (playbackIntent == PlaybackIntent::paused && !*isPlaying && !pendingScrub && !*isPreviewScrubbing)
        return;
    notePlaybackInteraction();
    const double hostTime = playbackHostNow();
    const double time = pendingScrub || *isPreviewScrubbing ? clampedCompositionTime(*currentTime) : currentPlaybackCompositionTime(hostTime);
    suppressesPlaybackObserverTimeUntilInteraction = true;
    ++scrubSeekSequence;
    queuedScrubSeek.reset();
    isScrubSeekInFlight = false;
    isPreviewScrubbing.set(false);
    if (playerHasItem())
        m_player->cancelPendingSeeks();
    applyPauseState(time, hostTime);
}

// The intent is left as it is: a rebuild sets it before and plays again afterwards.
void EditorViewModel::installLoopingPlaybackItem(std::shared_ptr<PreviewPlayerItem> item, std::optional<MediaTime> duration)
{
    playbackLooper.reset();
    if (m_player) {
        m_player->pause();
        m_player->removeAllItems();
        m_player->queue().setActionAtItemEnd(PreviewPlayerQueue::ActionAtItemEnd::advance);
    }
    ++playbackStartSeekSequence;
    isPlaying.set(false);
    anchorPlaybackDisplayClock(clampedCompositionTime(*currentTime), playbackHostNow(), false);
    if (!m_player || !item)
        return;
    const bool loops = duration && duration->isValid() && !duration->isIndefinite() && std::isfinite(duration->seconds()) && duration->seconds() > 0;
    if (loops)
        playbackLooper = m_player->makeLooper(*item);
    else if (m_player->queue().canInsert(item, nullptr))
        m_player->insert(std::move(item), nullptr);
}

std::vector<std::shared_ptr<PreviewPlayerItem>> EditorViewModel::activePreviewPlaybackItems() const
{
    std::vector<std::shared_ptr<PreviewPlayerItem>> items;
    const auto add = [&](const std::shared_ptr<PreviewPlayerItem>& item) {
        if (item && std::ranges::find(items, item) == items.end())
            items.push_back(item);
    };
    if (!m_player)
        return items;
    add(m_player->queue().currentItem());
    if (playbackLooper) {
        for (const auto& item : playbackLooper->loopingPlayerItems())
            add(item);
    }
    for (const auto& item : m_player->queue().items())
        add(item);
    return items;
}

}
