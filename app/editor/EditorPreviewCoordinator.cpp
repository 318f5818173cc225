#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/timeline/ClipTimelineLayout.h"
#include "app/editor/core/EditorLogs.h"
#include "app/editor/EditorSessionCoordinator.h"
#include "app/editor/media/EditorSourceMediaProbe.h"
#include "app/editor/core/EditorTaskResumption.h"
#include "app/editor/core/EditorTaskSteps.h"
#include "app/editor/core/EditorTaskStore.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/preview/PreviewItemMaking.h"
#include "app/editor/preview/PreviewStructureSignature.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/state/imports/MediaOpenRefusal.h"
#include "platform/error/CancellationError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/log/Log.h"
#include "platform/media/core/MediaError.h"
#include "platform/playback/PreviewPlayer.h"
#include "platform/text/FixedPointText.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace kestrovane {

namespace {

using Slot = EditorTaskStore::Slot;
using EditorTaskSteps::inBackground;
using EditorTaskSteps::sleepThen;

// The first picture a retry loads, for the canvas and the background suggestions.
constexpr Size retryFirstFrameSize { 480, 480 };
constexpr int suggestedBackgrounds = 8;

double secondsBetween(Iso8601::Instant from, Iso8601::Instant to)
{
    return std::chrono::duration<double>(to - from).count();
}

// One rebuild's state, kept across its build and its seek.
struct Rebuild {
    std::weak_ptr<EditorViewModel> editor;
    EditorTaskStore::Started task;
    std::optional<PreviewStructureSignature> target;
    bool preservePlayback = false;
    bool wasPlaying = false;
    double requested = 0;
    double buildStart = 0;
    double buildEnd = 0;
    std::uint64_t interactionRevision = 0;
    PlaybackIntent intent = PlaybackIntent::paused;
    bool hasAudio = false;
};

// The editor the rebuild goes on with; none once it is gone, or once the task was cancelled (which
// ends it).
std::shared_ptr<EditorViewModel> resume(const Rebuild& rebuild)
{
    return resumeEditorTask(rebuild.editor, rebuild.task);
}

void finishRebuild(const std::shared_ptr<Rebuild>& rebuild, double seekStart)
{
    auto editor = resume(*rebuild);
    if (!editor)
        return;
    const bool planFresh = editor->playback().playbackInteractionRevision() == rebuild->interactionRevision;
    EditorLogs::editor().debug(
        "preview rebuild applied wait=%.*fms build=%.*fms exactSeek=%.*fms preservePlayback=%{bool,public}d wasPlaying=%{bool,public}d "
        "playbackPlanFresh=%{bool,public}d hasAudio=%{bool,public}d",
        { publicField("wait", millisecondsText(rebuild->buildStart - rebuild->requested)),
            publicField("build", millisecondsText(rebuild->buildEnd - rebuild->buildStart)),
            publicField("exactSeek", millisecondsText(editor->playback().playbackHostNow() - seekStart)), publicField("preservePlayback", rebuild->preservePlayback),
            publicField("wasPlaying", rebuild->wasPlaying), publicField("playbackPlanFresh", planFresh), publicField("hasAudio", rebuild->hasAudio) });
    if (rebuild->intent == PlaybackIntent::playing && planFresh)
        editor->playback().play();
    editor->backgroundTaskStore().finish(rebuild->task.token);
}

// The built item goes in at the playhead, then the player is seeked there; the seek's own outcome
// does not matter.
void installBuilt(const std::shared_ptr<Rebuild>& rebuild, EditorViewModel& editor, MadePreviewItem made)
{
    editor.previewCoordinator().installPreviewItem(editor, made.item, made.structureSignature);
    editor.isPlayerReady.set(false);
    rebuild->interactionRevision = editor.playback().playbackInteractionRevision();
    rebuild->intent = rebuild->preservePlayback && editor.playback().playbackIntent() == PlaybackIntent::playing && !*editor.playback().isPreviewScrubbing()
        ? PlaybackIntent::playing
        : PlaybackIntent::paused;
    const double playhead = editor.playback().currentPlaybackCompositionTime(editor.playback().playbackHostNow());
    editor.playback().setPlaybackIntent(rebuild->intent);
    editor.playback().installLoopingPlaybackItem(made.item, made.loopDuration);
    editor.sessionCoordinator().configurePlaybackObservers(made.item);
    const double length = ClipTimelineLayout::compositionLength(editor.project->clips);
    const double target = std::isnan(playhead) ? 0 : std::clamp(playhead, 0.0, std::max(length, 0.0));
    editor.playback().currentTime().set(target);
    const double seekStart = editor.playback().playbackHostNow();
    PreviewPlayer* player = editor.playback().player();
    if (!player) {
        finishRebuild(rebuild, seekStart);
        return;
    }
    player->seek(EditorPlayback::playerSeekTime(target), 0, 0, [rebuild, seekStart](bool) { finishRebuild(rebuild, seekStart); });
}

void applyBuild(const std::shared_ptr<Rebuild>& rebuild, std::optional<MadePreviewItem> made, std::exception_ptr error)
{
    auto editor = rebuild->editor.lock();
    if (!editor)
        return;
    rebuild->buildEnd = editor->playback().playbackHostNow();
    auto& store = editor->backgroundTaskStore();
    const bool cancelled = rebuild->task.stopToken.stop_requested();
    if (error && !CancellationError::isCancellation(error)) {
        EditorLogs::editor().error("preview rebuild failed: %{private}s", { privateField("error", errorDescription(error)) });
        if (!cancelled) {
            EditorPreviewCoordinator::showSourceFailure(*editor, error);
            editor->isPlayerReady.set(false);
            editor->isPreviewHostReady.set(false);
            editor->previewCoordinator().scheduleAssetRetry(*editor);
        }
        store.finish(rebuild->task.token);
        return;
    }
    const std::string build = millisecondsText(rebuild->buildEnd - rebuild->buildStart);
    if (cancelled || error) {
        EditorLogs::editor().debug("preview rebuild cancelled after build build=%.*fms", { publicField("build", build) });
        store.finish(rebuild->task.token);
        return;
    }
    // The user changed the clips while the item was built.
    if (PreviewStructureSignature(*editor->project) != rebuild->target) {
        EditorLogs::editor().debug("preview rebuild skipped reason=targetSignatureMismatch build=%.*fms", { publicField("build", build) });
        editor->previewCoordinator().schedulePreviewRebuild(*editor);
        store.finish(rebuild->task.token);
        return;
    }
    rebuild->hasAudio = made->hasAudio;
    editor->hasAudioTrack.set(made->hasAudio);
    editor->timeline().applyActualDuration(made->actualDuration);
    // The media's real length reconciled the clips otherwise than the build did.
    if (PreviewStructureSignature(*editor->project) != made->structureSignature) {
        EditorLogs::editor().debug("preview rebuild skipped reason=resultSignatureMismatch build=%.*fms", { publicField("build", build) });
        editor->previewCoordinator().schedulePreviewRebuild(*editor);
        store.finish(rebuild->task.token);
        return;
    }
    installBuilt(rebuild, *editor, std::move(*made));
}

// One retry loop's state, kept across its sleeps and probes.
struct AssetRetry {
    std::weak_ptr<EditorViewModel> editor;
    EditorTaskStore::Started task;
    Url url;
    Iso8601::Instant start;
    std::int64_t attempts = 0;
};

std::shared_ptr<EditorViewModel> resume(const AssetRetry& retry)
{
    return resumeEditorTask(retry.editor, retry.task);
}

std::int64_t wholeSecondsSince(const AssetRetry& retry, const EditorViewModel& editor)
{
    return static_cast<std::int64_t>(secondsBetween(retry.start, editor.services().mainExecutor->clock().wallNow()));
}

void retryAttempt(const std::shared_ptr<AssetRetry>&);

// The source has its video track: what the editor still lacks of it is filled in, then the preview
// is built from this probe.
void rebuildFromProbe(const std::shared_ptr<AssetRetry>& retry, EditorViewModel& editor, EditorSourceMediaProbe probe)
{
    const auto rebuild = [retry](EditorViewModel& editor, EditorSourceMediaProbe probe) {
        editor.previewCoordinator().rebuildPreviewItem(editor, false, std::move(probe));
        editor.backgroundTaskStore().finish(retry->task.token);
    };
    const auto suggest = [retry, rebuild](EditorViewModel& editor, EditorSourceMediaProbe probe) {
        const auto& suggestBackgrounds = editor.services().suggestBackgrounds;
        if (!*editor.sourceImage || !suggestBackgrounds) {
            rebuild(editor, std::move(probe));
            return;
        }
        suggestBackgrounds(**editor.sourceImage, suggestedBackgrounds, [retry, rebuild, probe = std::move(probe)](BackgroundSuggestions suggestions) mutable {
            auto editor = resume(*retry);
            if (!editor)
                return;
            if (editor->project->sourceVideoURL != retry->url) {
                editor->backgroundTaskStore().finish(retry->task.token);
                return;
            }
            editor->look().applyRecommendedBackgrounds(std::move(suggestions));
            rebuild(*editor, std::move(probe));
        });
    };
    if (!*editor.sourceAspectRatio) {
        if (const auto metrics = probe.metrics())
            editor.applySourceMediaMetrics(*metrics);
    }
    if (*editor.sourceImage) {
        suggest(editor, std::move(probe));
        return;
    }
    inBackground<std::optional<QImage>>(
        editor, [probe, stop = retry->task.stopToken] { return probe.loadFirstFrame(retryFirstFrameSize, stop); },
        [retry, suggest, probe](std::optional<QImage> frame) mutable {
            // A retry cancelled while its picture loaded rebuilds nothing.
            auto editor = resume(*retry);
            if (!editor)
                return;
            if (frame) {
                editor->sourceImage.set(std::make_shared<const QImage>(std::move(*frame)));
                editor->screenshot().textRecognition().handleSourceImageChangeForTextRecognition();
            }
            suggest(*editor, std::move(probe));
        });
}

void probeAgain(const std::shared_ptr<AssetRetry>& retry, EditorViewModel& editor)
{
    inBackground<EditorSourceMediaProbe>(
        editor, [url = retry->url, stop = retry->task.stopToken] { return EditorSourceMediaProbe::load(url, true, stop); },
        [retry](EditorSourceMediaProbe probe) {
            auto editor = resume(*retry);
            if (!editor)
                return;
            const auto elapsed = wholeSecondsSince(*retry, *editor);
            if (!probe.videoTrack) {
                EditorLogs::editor().debug("Asset retry #%ld (%lds): tracks not yet available",
                    { publicField("attempt", retry->attempts), publicField("elapsed", elapsed) });
                retryAttempt(retry);
                return;
            }
            if (editor->project->sourceVideoURL != retry->url) {
                editor->backgroundTaskStore().finish(retry->task.token);
                return;
            }
            EditorLogs::editor().debug("Asset retry #%ld (%lds): tracks available, rebuilding",
                { publicField("attempt", retry->attempts), publicField("elapsed", elapsed) });
            rebuildFromProbe(retry, *editor, std::move(probe));
        });
}

// One turn of the loop: give up once the budget is spent, else sleep and probe.
void retryAttempt(const std::shared_ptr<AssetRetry>& retry)
{
    auto editor = resume(*retry);
    if (!editor)
        return;
    const double elapsed = secondsBetween(retry->start, editor->services().mainExecutor->clock().wallNow());
    if (!(EditorPreviewCoordinator::assetRetryBudgetSeconds > elapsed)) {
        EditorLogs::editor().error("Asset retry exhausted after %ld attempts (%lds)",
            { publicField("attempts", retry->attempts), publicField("elapsed", static_cast<std::int64_t>(elapsed)) });
        editor->backgroundTaskStore().finish(retry->task.token);
        return;
    }
    ++retry->attempts;
    const double pause = retry->attempts < 11 ? 1 : 5;
    sleepThen(*editor->services().mainExecutor, pause, retry->task.stopToken, [retry] {
        if (auto editor = resume(*retry))
            probeAgain(retry, *editor);
    });
}

}

void EditorPreviewCoordinator::schedulePreviewRebuild(EditorViewModel& editor)
{
    PreviewStructureSignature signature(*editor.project);
    if (m_previewStructureSignature == signature)
        return;
    const double scheduled = editor.playback().playbackHostNow();
    EditorLogs::editor().debug("preview rebuild scheduled debounce=150ms");
    const auto task = editor.backgroundTaskStore().start(Slot::previewRebuild);
    sleepThen(*editor.services().mainExecutor, rebuildDebounceSeconds, task.stopToken,
        [weakEditor = editor.weak_from_this(), task, scheduled, signature = std::move(signature)] {
            auto editor = weakEditor.lock();
            if (!editor)
                return;
            const auto wait = publicField("wait", millisecondsText(editor->playback().playbackHostNow() - scheduled));
            if (task.stopToken.stop_requested()) {
                EditorLogs::editor().debug("preview rebuild debounce cancelled wait=%.*fms", { wait });
            } else if (editor->previewCoordinator().previewStructureSignature() == signature) {
                EditorLogs::editor().debug("preview rebuild debounce skipped reason=signatureAlreadyCurrent wait=%.*fms", { wait });
            } else {
                EditorLogs::editor().debug("preview rebuild debounce firing wait=%.*fms", { wait });
                editor->previewCoordinator().rebuildPreviewItem(*editor, true, std::nullopt);
            }
            editor->backgroundTaskStore().finish(task.token);
        });
}

void EditorPreviewCoordinator::installPreviewItem(EditorViewModel& editor, std::shared_ptr<PreviewPlayerItem> item,
    PreviewStructureSignature structure)
{
    m_playerItem = std::move(item);
    editor.isPreviewHostReady.set(true);
    m_previewStructureSignature = std::move(structure);
    ++m_previewItemGeneration;
    m_previewRenderRevision = 0;
}

void EditorPreviewCoordinator::rebuildPreviewItem(EditorViewModel& editor, bool preservePlayback, std::optional<EditorSourceMediaProbe> sourceMedia)
{
    if (!editor.playback().player())
        return;
    auto rebuild = std::make_shared<Rebuild>();
    rebuild->editor = editor.weak_from_this();
    rebuild->requested = editor.playback().playbackHostNow();
    rebuild->wasPlaying = editor.playback().playbackIntent() == PlaybackIntent::playing;
    rebuild->preservePlayback = preservePlayback;
    const Project project = *editor.project;
    rebuild->target = PreviewStructureSignature(project);
    EditorLogs::editor().debug("preview rebuild requested preservePlayback=%{bool,public}d wasPlaying=%{bool,public}d hasSourceMedia=%{bool,public}d",
        { publicField("preservePlayback", preservePlayback), publicField("wasPlaying", rebuild->wasPlaying),
            publicField("hasSourceMedia", sourceMedia.has_value()) });
    rebuild->task = editor.backgroundTaskStore().start(Slot::previewRebuildInner);
    rebuild->buildStart = editor.playback().playbackHostNow();
    makePreviewItem(project, std::move(sourceMedia), editor.previewItemServices(), {}, rebuild->task.stopToken)
        .whenSettled([rebuild](std::optional<MadePreviewItem> made, std::exception_ptr error) { applyBuild(rebuild, std::move(made), error); });
}

void EditorPreviewCoordinator::showSourceFailure(EditorViewModel& editor, const std::exception_ptr& failure)
{
    // A file not there yet is a recording still being put in place: the retry waits for it.
    const auto path = editor.project->sourceVideoURL.localFilePath();
    std::error_code ignored;
    if (!failure || !path || !std::filesystem::exists(*path, ignored))
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const MediaError& error) {
        editor.previewMediaFailure.set(MediaOpenRefusal::forMovie(*path, error).message());
    } catch (...) {
    }
}

void EditorPreviewCoordinator::scheduleAssetRetry(EditorViewModel& editor)
{
    const Url url = editor.project->sourceVideoURL;
    const auto now = editor.services().mainExecutor->clock().wallNow();
    if (!m_failures || m_failures->source != url)
        m_failures = FailureRun { url, 0, now };
    // An item that fails however often its source is probed again would be retried for ever.
    if (++m_failures->failures >= failuresBeforeGivingUp) {
        EditorLogs::editor().error("Asset retry exhausted after %ld attempts (%lds)",
            { publicField("attempts", static_cast<std::int64_t>(m_failures->failures)),
                publicField("elapsed", static_cast<std::int64_t>(secondsBetween(m_failures->since, now))) });
        editor.backgroundTaskStore().cancel(Slot::assetRetry);
        return;
    }
    auto retry = std::make_shared<AssetRetry>();
    retry->editor = editor.weak_from_this();
    retry->task = editor.backgroundTaskStore().start(Slot::assetRetry);
    retry->url = url;
    retry->start = now;
    retryAttempt(retry);
}

void EditorPreviewCoordinator::noteItemReady()
{
    m_failures.reset();
}

}
