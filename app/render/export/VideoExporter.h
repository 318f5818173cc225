#pragma once

#include "app/model/export/ExportSettings.h"
#include "app/render/export/GifExport.h"
#include "app/render/export/core/ExportFailurePolicy.h"
#include "app/render/export/core/ExportRunToken.h"
#include "app/render/export/writer/VideoWriterPipeline.h"
#include "app/storage/durable/ExportError.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/exports/VideoExporting.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace kestrovane {

struct ExportCancellationCoordinator;
class ExportRunCleanup;
class ExportProgressCoordinator;
class MainExecutor;
class WorkerPool;
struct Project;

// Exports a project as an MP4 or GIF file in the background, one run at a time per exporter. An MP4
// tries its encoder set-ups in order and moves to the next only after a failure that another encoder
// may not have. The outcome is delivered once, on the main executor, unless the run was cancelled
// while it was still active; the run's own output lease and its hold on a temporary recording are
// released after that delivery, on every path.
class VideoExporter final : public VideoExporting {
public:
    // Writes one prepared MP4 attempt; by default the writer pipeline with the services' environment.
    using PipelineWrite = std::function<VideoWriterPipeline::Result(const VideoWriterPipeline::Configuration&, ExportProgressCoordinator&,
        const ExportCancellationCoordinator&, std::stop_token)>;

    // Where runs work and what they work with; every empty one is its production default.
    struct Services {
        MainExecutor* main = nullptr;
        WorkerPool* pool = nullptr;
        const Clock* clock = nullptr;
        VideoWriterPipeline::Environment pipeline;
        PipelineWrite write;
        // Whether a (canonical) source path lies in the temporary-recordings folder; by default the
        // folder of the temporary-recording store with its default settings.
        std::function<bool(const std::filesystem::path&)> isTemporaryRecording;
        // The MP4 encoder set-ups in the order they are tried; by default the failure policy's for the
        // run's quality.
        std::optional<std::vector<ExportEncodeAttempt>> encodeAttempts;
        GifExport::Services gif;
    };

    VideoExporter();
    explicit VideoExporter(Services);
    ~VideoExporter() override;
    VideoExporter(const VideoExporter&) = delete;
    VideoExporter& operator=(const VideoExporter&) = delete;

    // Returns at once. With a recovery lease that is not ready, or an output that cannot be bound,
    // the completion alone reports the failure. Otherwise cancels this exporter's active run, registers
    // a new one and runs it on the pool.
    void exportProject(const Project&, ExportPreset preset, ExportFormat format, double resolutionScale, double videoQualityPercent,
        double gifQualityPercent, long long gifLoopCount, const Url& outputURL, const std::optional<ExportOutputPathRegistry::Lease>& outputPathLease,
        SharedRecoveryProcessLease* sharedRecoveryProcessLease, ProgressHandler progressHandler, FallbackRetry onFallbackRetry,
        Completion completion) override;
    // Cancels the active run while it is still active; a committing or finished run goes on.
    bool cancel() override;

    // The project's inputs that an export must never write over: its recording, then its custom
    // background pictures.
    static std::vector<Url> protectedInputURLs(const Project&);
    // The size of the file, none when it cannot be read.
    static std::optional<std::int64_t> outputFileSize(const Url&);

    // What a failed MP4 attempt leads to.
    enum class FallbackDecision { failCancelled, failNormalized, retry };
    // The attempt loop's rule: a cancellation ends the run as cancelled; the last attempt, a run that
    // is cancelled or committing, and a failure of the source, the destination or the user end it with
    // the normalised error; an encoder-dependent failure moves on to the next attempt.
    static FallbackDecision fallbackDecision(const std::exception_ptr&, bool isLastAttempt, ExportRunToken::State);
    // Whether a failure may depend on the encoder set-up (the rule's last step).
    static bool isRetryable(const std::exception_ptr&);

    // The encoder plan of one MP4 attempt: frames of `renderSize` from a source of `rawSourceSize`
    // pixels (before any crop) at the quality percent, bounded by the source's data rate when known.
    static ExportEncoding::MP4CompressionPlan compressionPlan(const ExportEncodeAttempt&, Size renderSize, Size rawSourceSize, double qualityPercent,
        std::optional<double> estimatedDataRate, double totalDuration);

    // The codec as logs and breadcrumbs name it: "hvc1", "avc1".
    static const char* codecName(ExportEncoding::VideoCodec);
    static const char* rateControlName(ExportEncoding::MP4RateControl);

private:
    struct Request;
    struct Run;
    struct State;

    bool cancelActiveRun();
    static ProgressHandler progressForwarder(const std::shared_ptr<State>&, std::shared_ptr<ExportRunToken>, ProgressHandler);
    static std::optional<std::filesystem::path> holdSourceRecording(const Project&, const Services&);

    // The run job and the end of a run.
    static void runJob(const std::shared_ptr<Run>&, const std::shared_ptr<ExportRunCleanup>&, const std::shared_ptr<VideoExporter>& worker);
    static void endRun(const std::shared_ptr<Run>&, const std::shared_ptr<ExportRunCleanup>&, std::optional<ExportedFile>, std::exception_ptr);

    // The MP4 attempt loop and one attempt; they run on the run's own worker exporter.
    ExportedFile performExport(const Request&, const ExportOutputPathRegistry::Lease&, const std::shared_ptr<ExportRunToken>&, std::stop_token,
        const ProgressHandler&, const FallbackRetry&);
    ExportedFile performExportOnce(const Request&, const ExportOutputPathRegistry::Lease&, const ExportEncodeAttempt&,
        const std::shared_ptr<ExportRunToken>&, std::stop_token, const ProgressHandler&);

    std::shared_ptr<State> m_state;
};

}
