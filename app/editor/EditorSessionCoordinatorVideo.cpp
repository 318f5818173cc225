#include "app/editor/EditorSessionCoordinator.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/core/EditorLogs.h"
#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/media/EditorSourceMediaProbe.h"
#include "app/editor/core/EditorTaskResumption.h"
#include "app/editor/core/EditorTaskSteps.h"
#include "app/editor/core/EditorTaskStore.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/preview/PreviewItemMaking.h"
#include "app/editor/preview/PreviewStructureSignature.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "platform/error/CancellationError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/log/Log.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace kestrovane {

namespace {

using EditorTaskSteps::inBackground;
using EditorTaskSteps::sleepThen;

constexpr int videoSuggestionCount = 8;
// The first picture of the source, for the canvas and the background suggestions.
constexpr Size firstFrameSize { 480, 480 };
// The suggestions wait this long for the player, at most this many times.
constexpr double playerReadyPollSeconds = 0.05;
constexpr int playerReadyPollLimit = 80;

// The first preview of a video: the session, held weakly across every wait, and the project as the
// session started with it.
struct InitialVideoPreview {
    InitialVideoPreview(std::weak_ptr<EditorSessionCoordinator> coordinator, Project project)
        : coordinator(std::move(coordinator))
        , project(std::move(project))
    {
    }

    std::weak_ptr<EditorSessionCoordinator> coordinator;
    Project project;
    double buildStart = 0;
    std::optional<PreviewStructureSignature> startSignature;

    // The editor to go on with; none once the session ended or its editor is gone.
    std::shared_ptr<EditorViewModel> resume() const
    {
        auto session = coordinator.lock();
        return session ? session->editor() : nullptr;
    }
};

// The background suggestions for the video's first picture, in the editor's suggestion slot.
struct VideoBackgroundSuggestions {
    std::weak_ptr<EditorViewModel> editor;
    EditorTaskStore::Started task;
    Url sourceVideoURL;
    EditorSourceMediaProbe probe;
    int sleeps = 0;

    // The editor to go on with while the task runs and the editor still shows this source; the task
    // has finished otherwise.
    std::shared_ptr<EditorViewModel> resume() const
    {
        auto live = resumeEditorTask(editor, task);
        if (live && live->project->sourceVideoURL != sourceVideoURL) {
            live->backgroundTaskStore().finish(task.token);
            return nullptr;
        }
        return live;
    }
};

void suggestFromVideoFrame(const std::shared_ptr<VideoBackgroundSuggestions>& run, EditorViewModel& editor, QImage frame)
{
    if (!*editor.sourceImage) {
        editor.sourceImage.set(std::make_shared<const QImage>(frame));
        editor.screenshot().textRecognition().handleSourceImageChangeForTextRecognition();
    }
    const auto& suggest = editor.services().suggestBackgrounds;
    if (!suggest) {
        editor.backgroundTaskStore().finish(run->task.token);
        return;
    }
    suggest(std::move(frame), videoSuggestionCount, [run](BackgroundSuggestions suggestions) {
        auto editor = run->resume();
        if (!editor)
            return;
        editor->look().applyRecommendedBackgrounds(std::move(suggestions));
        editor->backgroundTaskStore().finish(run->task.token);
    });
}

// The picture shown already, else the source's first one; without either there is nothing to suggest.
void loadVideoSuggestionFrame(const std::shared_ptr<VideoBackgroundSuggestions>& run, EditorViewModel& editor)
{
    if (const auto& shown = *editor.sourceImage) {
        suggestFromVideoFrame(run, editor, *shown);
        return;
    }
    inBackground<std::optional<QImage>>(
        editor, [probe = run->probe, stop = run->task.stopToken] { return probe.loadFirstFrame(firstFrameSize, stop); },
        [run](std::optional<QImage> frame) {
            auto editor = run->resume();
            if (!editor)
                return;
            if (!frame) {
                editor->backgroundTaskStore().finish(run->task.token);
                return;
            }
            suggestFromVideoFrame(run, *editor, std::move(*frame));
        });
}

void loadVideoMetricsThenFrame(const std::shared_ptr<VideoBackgroundSuggestions>& run, EditorViewModel& editor)
{
    if (*editor.sourcePixelSize) {
        loadVideoSuggestionFrame(run, editor);
        return;
    }
    inBackground<std::optional<EditorSourceMediaProbe::Metrics>>(
        editor, [probe = run->probe, stop = run->task.stopToken] { return probe.loadMetrics(stop); },
        [run](std::optional<EditorSourceMediaProbe::Metrics> metrics) {
            auto editor = run->resume();
            if (!editor)
                return;
            if (metrics)
                editor->applySourceMediaMetrics(*metrics);
            loadVideoSuggestionFrame(run, *editor);
        });
}

// Waits for the player to be ready, in short sleeps and not for ever; goes on either way.
void waitForPlayerBeforeSuggesting(const std::shared_ptr<VideoBackgroundSuggestions>& run)
{
    auto editor = run->editor.lock();
    if (!editor)
        return;
    if (!*editor->isPlayerReady && !run->task.stopToken.stop_requested() && run->sleeps < playerReadyPollLimit) {
        ++run->sleeps;
        sleepThen(*editor->services().mainExecutor, playerReadyPollSeconds, run->task.stopToken, [run] { waitForPlayerBeforeSuggesting(run); });
        return;
    }
    if (auto live = run->resume())
        loadVideoMetricsThenFrame(run, *live);
}

void bootstrapVideoBackgroundRecommendations(EditorViewModel& editor, const Project& project, EditorSourceMediaProbe probe)
{
    auto run = std::make_shared<VideoBackgroundSuggestions>();
    run->editor = editor.weak_from_this();
    run->task = editor.backgroundTaskStore().start(EditorTaskStore::Slot::backgroundRecommendations);
    run->sourceVideoURL = project.sourceVideoURL;
    run->probe = std::move(probe);
    waitForPlayerBeforeSuggesting(run);
}

std::string secondsWithThreeDecimals(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// The built item replaces nothing stale: a change of the clips while it was built, or a change the
// source's real length made to them, asks for a rebuild instead.
void installFirstItem(const std::shared_ptr<InitialVideoPreview>& run, EditorViewModel& editor, MadePreviewItem made,
    EditorSourceMediaProbe probe)
{
    const double buildEnd = editor.playback().playbackHostNow();
    if (PreviewStructureSignature(*editor.project) != run->startSignature) {
        editor.previewCoordinator().schedulePreviewRebuild(editor);
        return;
    }
    editor.hasAudioTrack.set(made.hasAudio);
    editor.timeline().applyActualDuration(made.actualDuration);
    if (PreviewStructureSignature(*editor.project) != made.structureSignature) {
        editor.previewCoordinator().schedulePreviewRebuild(editor);
        return;
    }
    editor.previewCoordinator().installPreviewItem(editor, made.item, made.structureSignature);
    editor.playback().installLoopingPlaybackItem(made.item, made.loopDuration);
    editor.sessionCoordinator().configurePlaybackObservers(made.item);
    EditorLogs::editor().info("makePreviewItem completed in %.*fs", { publicField("seconds", secondsWithThreeDecimals(buildEnd - run->buildStart)) });
    bootstrapVideoBackgroundRecommendations(editor, run->project, std::move(probe));
}

void buildFirstItem(const std::shared_ptr<InitialVideoPreview>& run, EditorSourceMediaProbe probe)
{
    auto editor = run->resume();
    // Another source was opened while this one was probed.
    if (!editor || editor->project->sourceVideoURL != run->project.sourceVideoURL)
        return;
    editor->hasAudioTrack.set(!probe.audioTracks.empty());
    editor->timeline().noteSourceMediaDuration(probe.usableDurationSeconds());
    run->buildStart = editor->playback().playbackHostNow();
    run->startSignature = PreviewStructureSignature(run->project);
    makePreviewItem(run->project, probe, editor->previewItemServices())
        .whenSettled([run, probe](std::optional<MadePreviewItem> made, std::exception_ptr error) mutable {
            auto editor = run->resume();
            if (error) {
                EditorLogs::editor().error("Initial preview item build failed: %{private}s", { privateField("error", errorDescription(error)) });
                if (!editor || CancellationError::isCancellation(error))
                    return;
                editor->isPlayerReady.set(false);
                editor->isPreviewHostReady.set(false);
                editor->previewCoordinator().scheduleAssetRetry(*editor);
                return;
            }
            if (editor)
                installFirstItem(run, *editor, std::move(*made), std::move(probe));
        });
}

}

void EditorSessionCoordinator::bootstrapInitialVideoPreview(const Project& project)
{
    auto editor = m_editor.lock();
    if (!editor)
        return;
    auto run = std::make_shared<InitialVideoPreview>(weak_from_this(), project);
    // A later turn, so the window shows before the source is probed.
    editor->services().mainExecutor->post([run] {
        auto editor = run->resume();
        if (!editor)
            return;
        inBackground<EditorSourceMediaProbe>(
            *editor, [url = run->project.sourceVideoURL] { return EditorSourceMediaProbe::load(url, false); },
            [run](EditorSourceMediaProbe probe) { buildFirstItem(run, std::move(probe)); });
    });
}

}
