#include "app/editor/EditorSessionCoordinator.h"

#include "app/editor/core/EditorLogs.h"
#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/core/EditorTaskStore.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/playback/EditorPlayback.h"
#include "platform/log/Log.h"
#include "platform/playback/PreviewPlayer.h"
#include "platform/playback/PreviewPlayerLooper.h"
#include "platform/playback/PreviewPlayerQueue.h"

#include <cmath>
#include <cstdio>

namespace kestrovane {

void EditorSessionCoordinator::attach(std::weak_ptr<EditorViewModel> editor, double startTime)
{
    m_editor = std::move(editor);
    m_startTime = startTime;
    auto bound = m_editor.lock();
    if (!bound)
        return;
    if (bound->project->mediaKind == MediaKind::video)
        setupApplicationResignActiveObserver();
    setupTimeObserver(bound->playback().player());
}

void EditorSessionCoordinator::bootstrapMedia(const Project& project)
{
    if (m_hasBootstrappedMedia || !m_editor.lock())
        return;
    m_hasBootstrappedMedia = true;
    if (project.mediaKind == MediaKind::screenshot)
        bootstrapScreenshot(project);
    else
        bootstrapInitialVideoPreview(project);
}

// Each observer only starts a step of its own on the main thread; the step finds out afresh whether
// the session and its editor are still there.
void EditorSessionCoordinator::onMain(std::function<void(EditorSessionCoordinator&, EditorViewModel&)> step)
{
    auto editor = m_editor.lock();
    if (!editor)
        return;
    editor->services().mainExecutor->post([weakSelf = weak_from_this(), step = std::move(step)] {
        const auto self = weakSelf.lock();
        const auto editor = self ? self->m_editor.lock() : nullptr;
        if (editor)
            step(*self, *editor);
    });
}

void EditorSessionCoordinator::setupTimeObserver(PreviewPlayer* player)
{
    if (!player)
        return;
    if (m_timeObserver)
        player->removeTimeObserver(*m_timeObserver);
    m_timeObserver = player->addPeriodicTimeObserver(periodicObserverInterval, [alive = weak_from_this()](double time) {
        const auto self = alive.lock();
        if (!self)
            return;
        self->onMain([time](EditorSessionCoordinator&, EditorViewModel& editor) {
            if (!*editor.playback().isPreviewScrubbing())
                editor.playback().updateCurrentTimeFromPlaybackObserver(time, editor.playback().playbackHostNow());
        });
    });
}

void EditorSessionCoordinator::setupApplicationResignActiveObserver()
{
    m_applicationResignActiveObserver.reset();
    auto editor = m_editor.lock();
    const Signal<>* resignActive = editor ? editor->services().applicationDidResignActive : nullptr;
    if (!resignActive)
        return;
    m_applicationResignActiveObserver = resignActive->connect([alive = weak_from_this()] {
        if (const auto self = alive.lock())
            self->onMain([](EditorSessionCoordinator&, EditorViewModel& editor) { editor.playback().pauseForApplicationDeactivation(); });
    });
}

void EditorSessionCoordinator::configurePlaybackObservers(const std::shared_ptr<PreviewPlayerItem>& item)
{
    auto editor = m_editor.lock();
    PreviewPlayer* player = editor ? editor->playback().player() : nullptr;
    if (player)
        player->queue().setActionAtItemEnd(PreviewPlayerQueue::ActionAtItemEnd::advance);
    const auto current = player ? player->queue().currentItem() : nullptr;
    setupPlayerStatusObserver(current ? current : item);
    setupClipBoundaryObserver(player);
    setupPlaybackEndObserver(item);
}

void EditorSessionCoordinator::setupPlayerStatusObserver(const std::shared_ptr<PreviewPlayerItem>& item)
{
    auto editor = m_editor.lock();
    PreviewPlayer* player = editor ? editor->playback().player() : nullptr;
    if (player && m_playerStatusObserver)
        player->removeStatusObserver(*m_playerStatusObserver);
    m_playerStatusObserver.reset();
    m_handledItem.reset();
    m_handledStatus.reset();
    if (!player || !item)
        return;
    // Told at once of the status it has now.
    m_playerStatusObserver = player->observeStatus(item, [alive = weak_from_this(), weakItem = std::weak_ptr(item)](PreviewPlayerItem::Status) {
        const auto self = alive.lock();
        if (!self)
            return;
        self->onMain([weakItem](EditorSessionCoordinator& coordinator, EditorViewModel& editor) {
            if (const auto observed = weakItem.lock())
                coordinator.handleStatus(editor, observed);
        });
    });
}

// The item's status as it is when the step runs, not as it was when it was told.
void EditorSessionCoordinator::handleStatus(EditorViewModel& editor, const std::shared_ptr<PreviewPlayerItem>& item)
{
    const auto status = item->status();
    if (m_handledItem.lock() == item && m_handledStatus == status)
        return;
    m_handledItem = item;
    m_handledStatus = status;
    switch (status) {
    case PreviewPlayerItem::Status::unknown:
        EditorLogs::editor().info("Player item status unknown");
        return;
    case PreviewPlayerItem::Status::readyToPlay: {
        editor.isPlayerReady.set(true);
        editor.previewMediaFailure.set(std::nullopt);
        if (*editor.isPreviewHostReady)
            editor.hasCompletedInitialPreviewBootstrap.set(true);
        editor.backgroundTaskStore().cancel(EditorTaskStore::Slot::assetRetry);
        editor.previewCoordinator().noteItemReady();
        const double sinceStart = m_startTime ? editor.playback().playbackHostNow() - *m_startTime : -1;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", sinceStart);
        EditorLogs::editor().info("Player item ready to play (editor init → ready: %.*fs)", { publicField("seconds", std::string(seconds)) });
        return;
    }
    case PreviewPlayerItem::Status::failed: {
        const auto error = editor.playback().player() ? editor.playback().player()->error(item) : std::nullopt;
        EditorLogs::editor().error("Player item failed: %s", { privateField("error", error ? error->message() : std::string("unknown")) });
        if (error)
            EditorPreviewCoordinator::showSourceFailure(editor, std::make_exception_ptr(*error));
        editor.previewCoordinator().scheduleAssetRetry(editor);
        return;
    }
    }
}

void EditorSessionCoordinator::setupClipBoundaryObserver(PreviewPlayer* player)
{
    if (!player)
        return;
    if (m_boundaryTimeObserver) {
        player->removeTimeObserver(*m_boundaryTimeObserver);
        m_boundaryTimeObserver.reset();
    }
    auto times = clipBoundaryTimes();
    if (times.empty())
        return;
    m_boundaryTimeObserver = player->addBoundaryTimeObserver(std::move(times), [alive = weak_from_this()] {
        if (const auto self = alive.lock()) {
            self->onMain([](EditorSessionCoordinator&, EditorViewModel& editor) {
                if (editor.playback().player() && editor.playback().player()->hasItem() && !*editor.playback().isPreviewScrubbing())
                    editor.playback().syncPlaybackRateAtClipBoundary(editor.playback().playbackHostNow());
            });
        }
    });
}

std::vector<double> EditorSessionCoordinator::clipBoundaryTimes() const
{
    auto editor = m_editor.lock();
    if (!editor || editor->project->clips.size() < 2)
        return {};
    const auto& clips = editor->project->clips;
    std::vector<double> times;
    for (std::size_t index = 0; index + 1 < clips.size(); ++index) {
        const double end = clips[index].endTime;
        if (end > 0 && std::isfinite(end))
            times.push_back(EditorPlayback::playerSeekTime(end));
    }
    return times;
}

void EditorSessionCoordinator::setupPlaybackEndObserver(const std::shared_ptr<PreviewPlayerItem>& item)
{
    auto editor = m_editor.lock();
    PreviewPlayer* player = editor ? editor->playback().player() : nullptr;
    if (player && m_playbackEndObserver)
        player->removePlayedToEndObserver(*m_playbackEndObserver);
    m_playbackEndObserver.reset();
    if (!player || !item)
        return;
    m_playbackEndObserver = player->observePlayedToEnd([alive = weak_from_this(), watched = std::weak_ptr(item)](const PreviewPlayer::Item& ended) {
        const auto self = alive.lock();
        if (!self || ended != watched.lock())
            return;
        self->onMain([ended](EditorSessionCoordinator& coordinator, EditorViewModel& editor) { coordinator.handlePlaybackDidReachEnd(editor, ended); });
    });
}

// Without a looper playback starts again from the beginning instead of stopping. An item queued once
// has left the queue by now (the player moves on at an item's end): it goes in again to start over.
void EditorSessionCoordinator::handlePlaybackDidReachEnd(EditorViewModel& editor, const std::shared_ptr<PreviewPlayerItem>& ended)
{
    PreviewPlayer* player = editor.playback().player();
    if (editor.playback().playbackIntent() != PlaybackIntent::playing || !player || editor.playback().playbackLooper())
        return;
    if (!player->hasItem() && ended == editor.previewCoordinator().playerItem())
        player->insert(ended, nullptr);
    if (player->hasItem())
        editor.playback().beginPlayback(0, true);
}

void EditorSessionCoordinator::tearDown(PreviewPlayer* player, EditorTaskStore& taskStore)
{
    if (player && m_timeObserver)
        player->removeTimeObserver(*m_timeObserver);
    m_timeObserver.reset();
    if (player && m_boundaryTimeObserver)
        player->removeTimeObserver(*m_boundaryTimeObserver);
    m_boundaryTimeObserver.reset();
    if (player && m_playerStatusObserver)
        player->removeStatusObserver(*m_playerStatusObserver);
    m_playerStatusObserver.reset();
    if (player && m_playbackEndObserver)
        player->removePlayedToEndObserver(*m_playbackEndObserver);
    m_playbackEndObserver.reset();
    m_applicationResignActiveObserver.reset();
    if (auto editor = m_editor.lock())
        editor->playback().releasePlaybackLooper();
    if (player)
        player->removeAllItems();
    taskStore.cancelAll();
    m_editor.reset();
}

}
