#include "app/editor/preview/PreviewItemMaking.h"

#include "app/editor/timeline/ClipTimelineLayout.h"
#include "app/editor/core/EditorLogs.h"
#include "app/editor/media/EditorSourceMediaProbe.h"
#include "platform/error/CancellationError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"
#include "platform/text/FixedPointText.h"
#include "app/model/project/Project.h"
#include "platform/playback/PreviewPlayerItem.h"

#include <utility>

namespace kestrovane {

namespace {

// One call's state, kept by the steps that follow each other across threads.
struct PreviewItemRun {
    explicit PreviewItemRun(const Project& project)
        : project(project)
    {
    }

    Project project;
    std::optional<EditorSourceMediaProbe> sourceMedia;
    EditorPreviewCompositionBuilder::InsertTimeRange insertTimeRange;
    PreviewItemServices services;
    std::stop_token cancellation;
    Promise<MadePreviewItem> promise;
    bool reusedSourceMedia = false;
    double start = 0;
    double probeStart = 0;
    double probeEnd = 0;
    double compositionStart = 0;

    double now() const { return services.mainExecutor->clock().continuousNow(); }
    WorkerPool& workers() const { return services.workers ? *services.workers : WorkerPool::shared(); }
};

// Runs `work` on a worker and `then` with its value or error on the main thread. A caller cancelled
// meanwhile gets a CancellationError instead: work once started runs to its end, and its result is
// dropped.
template<typename Result>
void runOnWorker(std::shared_ptr<PreviewItemRun> run, std::function<Result()> work,
    std::function<void(std::shared_ptr<PreviewItemRun>, std::optional<Result>, std::exception_ptr)> then)
{
    auto background = run->services.runInBackground;
    auto& pool = run->workers();
    auto job = [run = std::move(run), work = std::move(work), then = std::move(then)]() mutable {
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            result.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        auto* executor = run->services.mainExecutor;
        executor->post([run = std::move(run), result = std::move(result), error, then = std::move(then)]() mutable {
            if (run->cancellation.stop_requested()) {
                run->promise.setError(std::make_exception_ptr(CancellationError()));
                return;
            }
            then(std::move(run), std::move(result), error);
        });
    };
    if (background)
        background(std::move(job));
    else
        pool.submit(std::move(job));
}

MediaTimeRange rangeOrFallback(const SourceMediaTrack& track, const MediaTimeRange& fallback)
{
    return track.timeRange.isValid() ? track.timeRange : fallback;
}

void finishWithoutVideo(PreviewItemRun& run, PreviewStructureSignature signature)
{
    const auto& probe = *run.sourceMedia;
    const double end = run.now();
    EditorLogs::editor().debug("makePreviewItem timings sourceMedia=%.*fms composition=0.00ms total=%.*fms reusedSourceMedia=%{bool,public}d noVideo=true",
        { publicField("sourceMedia", millisecondsText(run.probeEnd - run.probeStart)), publicField("total", millisecondsText(end - run.start)),
            publicField("reusedSourceMedia", run.reusedSourceMedia) });
    auto item = std::make_shared<PreviewPlayerItem>(PreviewPlayerItem::SourceFile { probe.url.localFilePath().value_or(std::string()), {} });
    run.promise.setValue({ std::move(item), probe.duration, false, std::nullopt, std::move(signature) });
}

void finishWithPayload(std::shared_ptr<PreviewItemRun> run, EditorPreviewCompositionBuilder::Payload payload, std::size_t clipCount,
    std::optional<double> actualDuration, PreviewStructureSignature signature)
{
    auto item = std::make_shared<PreviewPlayerItem>(std::move(payload.asset));
    if (!payload.audioTrackIDs.empty() && run->services.makeAudioMix)
        item->setAudioMix(run->services.makeAudioMix(payload.audioTrackIDs, 1.0f));
    const double end = run->now();
    EditorLogs::editor().debug(
        "makePreviewItem timings sourceMedia=%.*fms composition=%.*fms total=%.*fms clips=%{public}ld audioTracks=%{public}ld reusedSourceMedia=%{bool,public}d",
        { publicField("sourceMedia", millisecondsText(run->probeEnd - run->probeStart)),
            publicField("composition", millisecondsText(end - run->compositionStart)), publicField("total", millisecondsText(end - run->start)),
            publicField("clips", static_cast<std::int64_t>(clipCount)), publicField("audioTracks", payload.sourceAudioTrackCount),
            publicField("reusedSourceMedia", run->reusedSourceMedia) });
    run->promise.setValue({ std::move(item), payload.loopDuration, payload.hasAudio, actualDuration, std::move(signature) });
}

void buildComposition(std::shared_ptr<PreviewItemRun> run)
{
    const auto& probe = *run->sourceMedia;
    PreviewStructureSignature inputSignature(run->project);
    if (!probe.videoTrack) {
        finishWithoutVideo(*run, std::move(inputSignature));
        return;
    }

    const auto actualDuration = probe.usableDurationSeconds();
    Project reconciled = run->project;
    auto [adjusted, changed] = ClipTimelineLayout::reconciledClips(reconciled.clips, actualDuration);
    if (changed) {
        // Laid end to end from zero, each clip as long as its source range.
        double runningTotal = 0;
        for (auto& clip : adjusted) {
            clip.startTime = runningTotal;
            clip.endTime = clip.startTime + (clip.sourceEnd - clip.sourceStart);
            runningTotal = clip.endTime;
        }
        reconciled.clips = std::move(adjusted);
    }
    PreviewStructureSignature signature(reconciled);
    run->compositionStart = run->now();

    const MediaTimeRange fallback { MediaTime::make(0, EditorPreviewCompositionBuilder::timeScale),
        probe.duration.value_or(MediaTime::make(0, EditorPreviewCompositionBuilder::timeScale)) };
    EditorPreviewCompositionBuilder::Source source { .videoTrack = *probe.videoTrack,
        .videoTrackRange = rangeOrFallback(*probe.videoTrack, fallback),
        .audioTracks = probe.audioTracks,
        .audioTrackRanges = {},
        .preferredTransform = probe.preferredTransform,
        .assetDuration = actualDuration };
    for (const auto& track : probe.audioTracks)
        source.audioTrackRanges.push_back(rangeOrFallback(track, fallback));

    const std::size_t clipCount = reconciled.clips.size();
    std::function<EditorPreviewCompositionBuilder::Payload()> work
        = [clips = std::move(reconciled.clips), source = std::move(source), insert = run->insertTimeRange] {
              return EditorPreviewCompositionBuilder::build(clips, source, insert);
          };
    runOnWorker<EditorPreviewCompositionBuilder::Payload>(std::move(run), std::move(work),
        [clipCount, actualDuration, signature = std::move(signature)](
            std::shared_ptr<PreviewItemRun> run, std::optional<EditorPreviewCompositionBuilder::Payload> payload, std::exception_ptr error) mutable {
            if (error) {
                EditorLogs::editor().error("Preview composition build failed: %s", { privateField("error", errorDescription(error)) });
                run->promise.setError(error);
                return;
            }
            finishWithPayload(std::move(run), std::move(*payload), clipCount, actualDuration, std::move(signature));
        });
}

}

Future<MadePreviewItem> makePreviewItem(const Project& project, std::optional<EditorSourceMediaProbe> sourceMedia,
    const PreviewItemServices& services, EditorPreviewCompositionBuilder::InsertTimeRange insertTimeRange, std::stop_token cancellation)
{
    auto run = std::make_shared<PreviewItemRun>(project);
    run->services = services;
    run->cancellation = std::move(cancellation);
    run->start = run->now();
    run->insertTimeRange = insertTimeRange ? std::move(insertTimeRange) : EditorPreviewCompositionBuilder::defaultInsertTimeRange();
    run->reusedSourceMedia = sourceMedia && sourceMedia->url == project.sourceVideoURL;
    run->probeStart = run->now();
    auto future = run->promise.future();

    if (run->reusedSourceMedia) {
        run->sourceMedia = std::move(sourceMedia);
        run->probeEnd = run->now();
        buildComposition(std::move(run));
        return future;
    }
    runOnWorker<EditorSourceMediaProbe>(
        run,
        [url = project.sourceVideoURL, stop = run->cancellation] { return EditorSourceMediaProbe::load(url, false, stop); },
        [](std::shared_ptr<PreviewItemRun> run, std::optional<EditorSourceMediaProbe> probe, std::exception_ptr) {
            // A probe never fails: what it could not read is absent.
            run->sourceMedia = std::move(probe).value_or(EditorSourceMediaProbe { .url = run->project.sourceVideoURL });
            run->probeEnd = run->now();
            buildComposition(std::move(run));
        });
    return future;
}

}
