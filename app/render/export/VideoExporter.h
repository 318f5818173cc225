#pragma once

#include "app/render/export/ExportFailurePolicy.h"
#include "app/render/export/VideoWriterPipeline.h"
#include "app/storage/durable/ExportError.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrovane {

class ExportProgressRelay;
class ExportRunToken;
class MainExecutor;
class WorkerPool;
struct Project;

// Exports a project as an MP4 file in the background, one run at a time: the run's encoder attempts in
// order, the next one only after a failure that another encoder may not have, and the outcome delivered
// once on the main executor unless the run was cancelled first.
class VideoExporter {
public:
    using ProgressHandler = std::function<void(double)>;
    // Told before a retry with the attempt that comes next.
    using FallbackHandler = std::function<void(const ExportEncodeAttempt&)>;
    using Completion = std::function<void(std::optional<ExportedFile>, std::exception_ptr)>;

    // Where runs work and report; every absent one is its production default.
    struct Services {
        MainExecutor* main = nullptr;
        WorkerPool* pool = nullptr;
        const Clock* clock = nullptr;
        VideoWriterPipeline::Environment pipeline;
    };

    VideoExporter();
    explicit VideoExporter(Services);
    ~VideoExporter();

    // Returns at once. Binds the output in the output-path registry (under the given lease, if any),
    // cancels the exporter's active run, and renders the project into `outputURL` at the quality percent.
    void exportProject(const Project&, double videoQualityPercent, const Url& outputURL, const std::optional<ExportOutputPathRegistry::Lease>&,
        ProgressHandler, FallbackHandler, Completion);
    // What a GIF export is asked for besides the project and its output.
    struct GifSettings {
        ExportPreset preset = ExportPreset::automatic;
        double resolutionScale = 1;
        double qualityPercent = 100;
        long long loopCount = 0;
    };
    // As exportProject, for an animated GIF: one attempt, no fallback.
    void exportGIF(const Project&, const GifSettings&, const Url& outputURL, const std::optional<ExportOutputPathRegistry::Lease>&, ProgressHandler,
        Completion);
    // Cancels the active run unless it is already committing or finished; whether one was cancelled.
    bool cancel();

    // Whether a failed attempt may be retried with the next encoder.
    static bool isRetryable(const std::exception_ptr&);
    // The project's inputs that an export must never write over: its recording, then its custom
    // background pictures.
    static std::vector<Url> protectedInputURLs(const Project&);
    // One attempt's writer configuration for the project: its recording's composition, tracks and
    // size (the render size is the recording's, with even sides), clips, speed and volume.
    static VideoWriterPipeline::Configuration makeConfiguration(const Project&, double qualityPercent, const Url& outputURL,
        const ExportOutputPathRegistry::Lease&, const ExportEncodeAttempt&);
    // Sets the codec and the compression plan of one encode attempt.
    static void applyAttempt(VideoWriterPipeline::Configuration&, const ExportEncodeAttempt&, double qualityPercent);
    // The encoder plan of one attempt for frames of that size at the quality percent.
    static ExportEncoding::MP4CompressionPlan compressionPlan(const ExportEncodeAttempt&, Size renderSize, double qualityPercent);

private:
    struct Run;
    // What a run in the background shares with the exporter, so it may outlive the exporter.
    struct State {
        Services services;
        std::mutex lock;
        std::shared_ptr<Run> activeRun;
    };
    void start(const Project&, double qualityPercent, const std::optional<GifSettings>&, const Url& outputURL,
        const std::optional<ExportOutputPathRegistry::Lease>&, ProgressHandler, FallbackHandler, Completion);
    static void runAttempts(const std::shared_ptr<State>&, const std::shared_ptr<Run>&);
    static void runGIF(const std::shared_ptr<State>&, const std::shared_ptr<Run>&);
    // The run's progress, passed on to its handler on the main executor while the run is the active one.
    static ProgressHandler relayedProgress(const std::shared_ptr<State>&, const std::shared_ptr<Run>&);
    // Releases the run's own lease, ends it, and delivers the outcome unless it was cancelled first.
    static void settle(const std::shared_ptr<State>&, const std::shared_ptr<Run>&, std::optional<ExportedFile>, std::exception_ptr);

    std::shared_ptr<State> m_state;
};

}
