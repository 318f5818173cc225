#pragma once

#include "app/model/project/Project.h"
#include "app/model/recording/CursorRecording.h"
#include "app/model/recording/KeystrokeRecording.h"
#include "app/model/timeline/ZoomSpan.h"
#include "platform/error/Error.h"
#include "platform/fs/Url.h"
#include "platform/media/readers/MovieDurationProbe.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class DefaultsReading;
class MainExecutor;
class WorkerPool;

// Why a finished movie could not become a project: the domain "Kestrovane" with its number.
class RecordingResultError : public Error {
public:
    static constexpr const char* domain = "Kestrovane";
    static constexpr std::int64_t fileNotFound = -1001;
    static constexpr std::int64_t fileEmpty = -1002;

    RecordingResultError(std::int64_t number, std::string message);
    std::int64_t number() const { return m_number; }

private:
    std::int64_t m_number;
};

// Hands the first of two racing answers to the waiting call, exactly once: the continuation is taken
// out under the lock and called outside it, and every later answer is dropped.
class OneShotBox {
public:
    using Continuation = std::function<void(std::optional<double>)>;

    explicit OneShotBox(Continuation);
    // Answers whether this call was the one that delivered.
    bool resume(std::optional<double>);

private:
    std::mutex m_lock;
    Continuation m_continuation;
};

// Turns a finished movie (a stopped recording, or an imported movie with its input sidecar) into a
// new project for the editor. Works on the main executor and never blocks it: the duration probe,
// the corner measurement and the zoom analysis run elsewhere and answer there.
struct RecordingResultHandler {
    struct ProjectBuildOptions {
        // Read the length from the movie (raced against 3 seconds) instead of trusting the estimate.
        bool loadsActualDuration = false;
        // Run the zoom analysis and keep its spans.
        bool runsAutoZoom = false;
        // For a window capture with alpha, measure the corner radius from the movie (2 seconds at most).
        bool measuresWindowCorner = false;
    };

    // Answers a corner radius in points, or none, exactly once, on any thread.
    using CornerRadiusAnswer = std::function<void(std::optional<double>)>;
    using CornerRadiusEstimator
        = std::function<void(const Url& movie, double pixelScale, double timeoutSeconds, CornerRadiusAnswer)>;
    // The zoom spans of a cursor track over a movie. Blocks: it runs on a worker.
    using ZoomAnalysis = std::function<std::vector<ZoomSpan>(const CursorRecording&, const Url& movie, const DefaultsReading&)>;

    // Where the handler runs and what it reaches outside its arguments.
    struct Services {
        MainExecutor& executor;
        WorkerPool& workers;
        const DefaultsReading& preferences;
        // Blocks: it runs on a worker, asked to stop once its deadline passed.
        std::function<std::optional<double>(const std::filesystem::path&, const ProbeInterrupt&)> probeDuration = probeMovieDuration;
        // Until window corners can be measured, every measurement answers none and the fallback stays.
        CornerRadiusEstimator estimateCornerRadius = [](const Url&, double, double, CornerRadiusAnswer answer) { answer(std::nullopt); };
        ZoomAnalysis analyzeZoom = defaultZoomAnalysis;
    };

    struct Input {
        Url movie;
        // The wall-clock length the recorder measured, in seconds.
        double estimatedDuration = 0;
        std::optional<CursorRecording> cursorRecording;
        std::optional<KeystrokeRecording> keystrokeRecording;
        bool isWindowCapture = false;
        bool preservesAlpha = false;
        double recordingPixelScale = 1;
        // Points; kept unless a measurement replaces it.
        double windowCornerRadius = 10;
        // The desktop drew the pointer into the movie.
        bool cursorEmbedded = false;
        ProjectBuildOptions options;
    };

    // The project, or the error that stopped it (RecordingResultError, or the file system's error).
    struct Outcome {
        std::optional<Project> project;
        std::exception_ptr error;
    };
    using Completion = std::function<void(Outcome)>;

    static constexpr double durationLoadTimeout = 3.0;
    static constexpr double cornerMeasurementTimeout = 2.0;
    static constexpr double minimumDuration = 0.1;

    // Call on the main executor; the completion runs there, once (before the call returns when nothing
    // had to be waited for). A missing movie, or one that is not
    // a regular file, fails with fileNotFound and an empty one with fileEmpty, before any duration is
    // read; nothing fails after that.
    static void makeProject(Input, const Services&, Completion);

    // The movie's length from the probe, or none when the probe finds none or the executor's clock
    // reaches the timeout first. The first answer wins; a later one is dropped, and a probe still
    // running past the deadline is asked to stop. Call on the main executor; answers there.
    static void loadActualDuration(const Url& movie, double timeoutSeconds, const Services&,
        std::function<void(std::optional<double>)>);

    static std::vector<ZoomSpan> defaultZoomAnalysis(const CursorRecording&, const Url& movie, const DefaultsReading&);
};

}
