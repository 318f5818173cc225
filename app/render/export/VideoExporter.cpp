#include "app/render/export/VideoExporter.h"

#include "app/model/project/Project.h"
#include "app/render/export/ExportCompositionBuilder.h"
#include "app/render/export/ExportProgressCoordinator.h"
#include "app/render/export/ExportProgressRelay.h"
#include "app/render/export/ExportRunToken.h"
#include "app/render/export/GifExport.h"
#include "app/render/export/UprightSource.h"
#include "app/render/export/VideoExporterLog.h"
#include "app/render/export/WriterPipelineError.h"
#include "platform/error/CancellationError.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Breadcrumb.h"
#include "platform/media/MediaFileTracks.h"
#include "platform/media/OutputVideoProbe.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace kestrovane {

namespace {

const char* codecName(ExportEncoding::VideoCodec codec)
{
    return codec == ExportEncoding::VideoCodec::h264 ? "h264" : "hevc";
}

const char* rateControlName(ExportEncoding::MP4RateControl rateControl)
{
    return rateControl == ExportEncoding::MP4RateControl::constantQuality ? "constantQuality" : "averageBitrate";
}

// The smallest even number of at least 2 at or above the side.
double evenSide(double side)
{
    double whole = std::ceil(std::isfinite(side) ? side : 2);
    return std::max(2.0, whole + std::fmod(whole, 2));
}

}

struct VideoExporter::Run {
    Run(Project project, double videoQualityPercent, Url outputURL, ExportOutputPathRegistry::BoundLease bound)
        : project(std::move(project))
        , videoQualityPercent(videoQualityPercent)
        , outputURL(std::move(outputURL))
        , bound(std::move(bound))
    {
    }

    Project project;
    double videoQualityPercent = 100;
    std::optional<GifSettings> gif;
    Url outputURL;
    ExportOutputPathRegistry::BoundLease bound;
    std::shared_ptr<ExportRunToken> token = std::make_shared<ExportRunToken>();
    ExportProgressRelay relay;
    std::stop_source stop;
    ProgressHandler progress;
    FallbackHandler fallback;
    Completion completion;
    // Set once the run has started to commit its file: no retry after that.
    std::atomic<bool> committing = false;
};

VideoExporter::VideoExporter()
    : VideoExporter(Services {})
{
}

VideoExporter::VideoExporter(Services services)
    : m_state(std::make_shared<State>())
{
    m_state->services = std::move(services);
    auto& filled = m_state->services;
    if (!filled.main)
        filled.main = &MainExecutor::shared();
    if (!filled.pool)
        filled.pool = &WorkerPool::shared();
    if (!filled.clock)
        filled.clock = &Clock::system();
}

VideoExporter::~VideoExporter() = default;

std::vector<Url> VideoExporter::protectedInputURLs(const Project& project)
{
    std::vector<Url> inputs { project.sourceVideoURL };
    for (const auto& reference : project.customBackgroundReferences())
        inputs.push_back(reference.url);
    return inputs;
}

bool VideoExporter::isRetryable(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const WriterPipelineError&) {
        return true;
    } catch (...) {
    }
    using Kind = ExportError::Kind;
    static constexpr Kind retryable[] = { Kind::underlying, Kind::imageNotLoaded, Kind::exportSessionCreationFailed, Kind::readerOutputUnavailable,
        Kind::writerInputUnavailable, Kind::writerBackpressure, Kind::unknown };
    Kind kind = ExportFailurePolicy::normalize(failure).kind();
    return std::find(std::begin(retryable), std::end(retryable), kind) != std::end(retryable);
}

ExportEncoding::MP4CompressionPlan VideoExporter::compressionPlan(const ExportEncodeAttempt& attempt, Size renderSize, double qualityPercent)
{
    const double pixels = renderSize.width * renderSize.height;
    ExportEncoding::MP4CompressionPlan plan;
    plan.expectedFrameRate = 60;
    plan.maxKeyFrameInterval = 120;
    plan.maxKeyFrameIntervalDuration = 2;
    plan.allowFrameReordering = false;
    if (attempt.rateControl == ExportEncoding::MP4RateControl::constantQuality) {
        plan.encoderQuality = ExportEncoding::mp4ConstantQualityEncoderQuality(qualityPercent);
        plan.targetBitrate = ExportEncoding::mp4ConstantQualityEstimatedBitrate(pixels, qualityPercent);
        plan.bitrateBounds = ExportEncoding::mp4ConstantQualityEstimatedBitrateBounds(pixels, qualityPercent);
    } else {
        plan.targetBitrate = ExportEncoding::mp4CodecAdjustedBitrate(attempt.codec, pixels, qualityPercent);
        plan.bitrateBounds = { plan.targetBitrate, plan.targetBitrate };
    }
    if (attempt.codec == ExportEncoding::VideoCodec::h264)
        plan.profileLevel = "H264_High_AutoLevel";
    else
        plan.profileLevel = plan.encoderQuality ? "HEVC_Main10_AutoLevel" : "HEVC_Main_AutoLevel";
    return plan;
}

void VideoExporter::exportProject(const Project& project, double videoQualityPercent, const Url& outputURL,
    const std::optional<ExportOutputPathRegistry::Lease>& lease, ProgressHandler progress, FallbackHandler fallback, Completion completion)
{
    start(project, videoQualityPercent, std::nullopt, outputURL, lease, std::move(progress), std::move(fallback), std::move(completion));
}

void VideoExporter::exportGIF(const Project& project, const GifSettings& gif, const Url& outputURL,
    const std::optional<ExportOutputPathRegistry::Lease>& lease, ProgressHandler progress, Completion completion)
{
    start(project, gif.qualityPercent, gif, outputURL, lease, std::move(progress), {}, std::move(completion));
}

void VideoExporter::start(const Project& project, double videoQualityPercent, const std::optional<GifSettings>& gif, const Url& outputURL,
    const std::optional<ExportOutputPathRegistry::Lease>& lease, ProgressHandler progress, FallbackHandler fallback, Completion completion)
{
    ExportOutputPathRegistry::BoundLease bound;
    try {
        bound = ExportOutputPathRegistry::shared().bind(outputURL, lease);
    } catch (...) {
        m_state->services.main->post([completion = std::move(completion), failure = std::current_exception()] { completion(std::nullopt, failure); });
        return;
    }
    auto run = std::make_shared<Run>(project, videoQualityPercent, outputURL, std::move(bound));
    run->gif = gif;
    run->progress = std::move(progress);
    run->fallback = std::move(fallback);
    run->completion = std::move(completion);
    std::shared_ptr<Run> previous;
    {
        std::lock_guard guard(m_state->lock);
        previous = std::exchange(m_state->activeRun, run);
    }
    if (previous && previous->token->cancel())
        previous->stop.request_stop();
    m_state->services.pool->submit([state = m_state, run] {
        if (run->gif)
            runGIF(state, run);
        else
            runAttempts(state, run);
    });
}

bool VideoExporter::cancel()
{
    std::shared_ptr<Run> active;
    {
        std::lock_guard guard(m_state->lock);
        active = m_state->activeRun;
    }
    if (!active || !active->token->cancel())
        return false;
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->activeRun == active)
            m_state->activeRun.reset();
    }
    active->stop.request_stop();
    VideoExporterLog::logger().info("Export cancelled");
    addBreadcrumb("export", "cancelled", nlohmann::json::object());
    return true;
}

VideoWriterPipeline::Configuration VideoExporter::makeConfiguration(const Project& project, double qualityPercent, const Url& outputURL,
    const ExportOutputPathRegistry::Lease& lease, const ExportEncodeAttempt& attempt)
{
    const std::string path = project.sourceVideoURL.path();
    auto tracks = MediaFileTracks::load(path);
    auto videos = tracks.tracksOfKind(SourceMediaTrack::Kind::video);
    auto format = probeFirstVideoTrackFormat(path);
    if (videos.empty() || !format || format->width < 1 || format->height < 1)
        throw ExportError::noVideoTrack();
    // The pictures are decoded as stored and turned upright frame by frame; the output is sized for the
    // upright picture.
    const Size sourceSize = uprightSize({ static_cast<double>(format->width), static_cast<double>(format->height) }, format->clockwiseQuarterTurns);
    const Size renderSize { evenSide(sourceSize.width), evenSide(sourceSize.height) };
    auto built = ExportCompositionBuilder::buildVideoComposition(videos[0], project.clips, project.speedMultiplier, tracks.duration);

    VideoWriterPipeline::Configuration configuration;
    configuration.composition = built.composition;
    configuration.videoTrack = built.composition.tracks.at(built.videoTrack);
    if (videos[0].timeRange.isValid())
        configuration.sourceVideoTrackRange = videos[0].timeRange;
    configuration.sourceAudioTracks = tracks.tracksOfKind(SourceMediaTrack::Kind::audio);
    configuration.clips = project.clips;
    configuration.speedMultiplier = project.speedMultiplier;
    configuration.assetDurationSeconds = built.assetDurationSeconds;
    configuration.outputURL = outputURL.path();
    configuration.outputPathLease = lease;
    configuration.renderSize = renderSize;
    configuration.sourcePreferredTransform = uprightOrientation(format->clockwiseQuarterTurns);
    applyAttempt(configuration, attempt, qualityPercent);
    configuration.totalDuration = project.totalDuration();
    configuration.exportFrameRate = 60;
    configuration.frameRenderResources = ExportFrameCompositor::makeFrameRenderResources(project, sourceSize, sourceSize, renderSize, std::nullopt,
        BlurBackgroundExportMode::followStandard, 0);
    configuration.effectiveVolume = project.isMuted ? 0 : static_cast<float>(project.volume);
    return configuration;
}

void VideoExporter::applyAttempt(VideoWriterPipeline::Configuration& configuration, const ExportEncodeAttempt& attempt, double qualityPercent)
{
    configuration.videoCodec = attempt.codec;
    configuration.compressionPlan = VideoExporter::compressionPlan(attempt, configuration.renderSize, qualityPercent);
}

void VideoExporter::runAttempts(const std::shared_ptr<State>& state, const std::shared_ptr<Run>& run)
{
    const Services& services = state->services;
    std::optional<ExportedFile> exported;
    std::exception_ptr failure;
    const auto& candidates = ExportFailurePolicy::encodeAttemptCandidates;
    // The composition and the frame resources are built once; an attempt changes only the encoding.
    std::optional<VideoWriterPipeline::Configuration> configuration;
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        const ExportEncodeAttempt& attempt = candidates[index];
        try {
            if (configuration)
                applyAttempt(*configuration, attempt, run->videoQualityPercent);
            else
                configuration = makeConfiguration(run->project, run->videoQualityPercent, run->outputURL, run->bound.lease, attempt);
            ExportProgressCoordinator progress("mp4", relayedProgress(state, run), *services.clock);
            ExportCancellationCoordinator cancellation { [run] { return run->token->isCancelled(); }, [run] {
                run->token->beginCommit();
                run->committing = true;
                ExportOutputPathRegistry::shared().validateOutputURL(run->outputURL, protectedInputURLs(run->project), {});
            } };
            exported = VideoWriterPipeline::write(*configuration, progress, cancellation, run->stop.get_token(), services.pipeline).exportedFile;
            failure = nullptr;
            break;
        } catch (...) {
            failure = std::current_exception();
        }
        const bool last = index + 1 == candidates.size();
        if (last || run->token->isCancelled() || run->committing || !isRetryable(failure))
            break;
        const ExportEncodeAttempt& next = candidates[index + 1];
        VideoExporterLog::logger().error(std::string("Export with codec ") + codecName(attempt.codec) + " rateControl " + rateControlName(attempt.rateControl)
            + " failed, retrying with " + codecName(next.codec) + " " + rateControlName(next.rateControl));
        if (run->fallback)
            services.main->post([run, next] { run->fallback(next); });
    }
    settle(state, run, std::move(exported), failure);
}

void VideoExporter::runGIF(const std::shared_ptr<State>& state, const std::shared_ptr<Run>& run)
{
    const GifSettings& gif = *run->gif;
    GifExport::performGIFExport(run->project, gif.preset, gif.resolutionScale, gif.qualityPercent, gif.loopCount, run->outputURL, run->bound.lease,
        run->token, relayedProgress(state, run),
        [state, run](std::optional<ExportedFile> exported, std::exception_ptr failure) { settle(state, run, std::move(exported), failure); },
        { state->services.pool, state->services.clock, nullptr });
}

VideoExporter::ProgressHandler VideoExporter::relayedProgress(const std::shared_ptr<State>& state, const std::shared_ptr<Run>& run)
{
    return [state, run](double value) {
        bool active;
        {
            std::lock_guard guard(state->lock);
            active = state->activeRun == run && !run->token->isCancelled();
        }
        if (active)
            run->relay.relay(value, [state, run](double forwarded) { state->services.main->post([run, forwarded] { run->progress(forwarded); }); });
    };
}

void VideoExporter::settle(const std::shared_ptr<State>& state, const std::shared_ptr<Run>& run, std::optional<ExportedFile> exported,
    std::exception_ptr failure)
{
    if (run->bound.releasesWhenFinished)
        ExportOutputPathRegistry::shared().withState([&](auto& registryState) { return registryState.release(run->bound.lease); });
    {
        std::lock_guard guard(state->lock);
        if (state->activeRun == run)
            state->activeRun.reset();
    }
    if (!run->token->finish())
        return;
    state->services.main->post([run, exported = std::move(exported), failure] { run->completion(exported, failure); });
}

}
