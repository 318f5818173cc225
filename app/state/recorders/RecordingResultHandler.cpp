#include "app/state/recorders/RecordingResultHandler.h"

#include "app/zoom/analyzer/ZoomAnalyzerAnalysis.h"
#include "app/zoom/core/ZoomAnalyzerConfig.h"
#include "platform/defaults/DefaultsReading.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Log.h"
#include "platform/text/FixedPointText.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace kestrovane {

namespace {

const Log& logger()
{
    static const Log log("RecordingResultHandler");
    return log;
}

std::string seconds3(double value)
{
    return fixedPointText(value, 3);
}

std::string fixed2(double value)
{
    return fixedPointText(value, 2);
}

std::string milliseconds(double seconds)
{
    return fixed2(seconds * 1000);
}

// One build in progress: what the steps hand on to each other across their waits.
struct Build {
    RecordingResultHandler::Input input;
    RecordingResultHandler::Services services;
    RecordingResultHandler::Completion completion;
    std::string fileName;
    std::int64_t size = 0;
    double start = 0;
    double durationStart = 0;
    double durationTime = 0;
    double cornerTime = 0;
    double cornerStart = 0;
    double zoomStart = 0;
    std::optional<Project> project;

    double now() const { return services.executor.clock().continuousNow(); }
};

using BuildPointer = std::shared_ptr<Build>;

// The file must be a regular file (a final link followed) that holds something. Throws the error to
// report; the file system's own error when its attributes cannot be read.
std::int64_t checkedMovieSize(const Url& movie)
{
    const auto path = movie.localFilePath();
    auto notFound = [&] {
        logger().error("Recording file not found: %s", { privateField("path", path.value_or(movie.string())) });
        return RecordingResultError(RecordingResultError::fileNotFound, "Recording file not found");
    };
    if (!path)
        throw notFound();
    struct stat status {};
    if (::stat(path->c_str(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            throw notFound();
        throw PosixError(error, "stat", *path);
    }
    if (!S_ISREG(status.st_mode))
        throw notFound();
    if (status.st_size <= 0) {
        logger().error("Recording file is empty: %s", { privateField("file", movie.lastPathComponent()) });
        throw RecordingResultError(RecordingResultError::fileEmpty, "Recording file is empty");
    }
    return static_cast<std::int64_t>(status.st_size);
}

void logWallClockDuration(const Build& build, const char* label)
{
    logger().info("Using wall-clock duration: " + seconds3(build.input.estimatedDuration) + "s (" + label + "), file: %s size="
            + std::to_string(build.size),
        { privateField("file", build.fileName) });
}

void logFallbackCorner(double radius, const char* label)
{
    logger().info("Using fallback window corner radius: " + fixed2(radius) + "pt (" + label + ")");
}

void logUnmeasuredCorner(double radius, double elapsed)
{
    logger().info("Using fallback window corner radius: " + fixed2(radius) + "pt alphaAnalysis=nil analysis=" + milliseconds(elapsed) + "ms");
}

void finish(const BuildPointer& build)
{
    const auto& cursor = build->project->cursorRecording;
    const std::size_t samples = cursor ? cursor->samples().size() : 0;
    const double total = build->now() - build->start;
    const double zoomTime = build->now() - build->zoomStart;
    logger().info("Recording project build timings total=" + milliseconds(total) + "ms durationLoad=" + milliseconds(build->durationTime)
        + "ms cornerAnalysis=" + milliseconds(build->cornerTime) + "ms autoZoom=" + milliseconds(zoomTime)
        + "ms cursorSamples=" + std::to_string(samples));
    auto completion = std::move(build->completion);
    completion({ std::move(build->project), nullptr });
}

void runAutoZoom(const BuildPointer& build)
{
    build->zoomStart = build->now();
    const auto& cursor = build->project->cursorRecording;
    if (!build->input.options.runsAutoZoom || !cursor || cursor->samples().empty()) {
        finish(build);
        return;
    }
    build->services.workers.submit([build, cursor = *cursor] {
        auto spans = build->services.analyzeZoom(cursor, build->input.movie, build->services.preferences);
        build->services.executor.post([build, spans = std::move(spans)]() mutable {
            if (!spans.empty()) {
                build->project->zoomSpans = std::move(spans);
                build->project->autoZoomEnabled = true;
            }
            finish(build);
        });
    });
}

void measureWindowCorner(const BuildPointer& build)
{
    build->cornerStart = build->now();
    const auto& input = build->input;
    if (!input.isWindowCapture) {
        runAutoZoom(build);
        return;
    }
    if (!input.options.measuresWindowCorner) {
        logFallbackCorner(input.windowCornerRadius, input.preservesAlpha ? "deferred" : "opaque capture");
        runAutoZoom(build);
        return;
    }
    if (!input.preservesAlpha) {
        logFallbackCorner(input.windowCornerRadius, "opaque capture");
        runAutoZoom(build);
        return;
    }
    if (!(input.recordingPixelScale > 0)) {
        build->cornerTime = build->now() - build->cornerStart;
        logUnmeasuredCorner(input.windowCornerRadius, build->cornerTime);
        runAutoZoom(build);
        return;
    }
    // The measurement may answer on any thread, and must count once.
    auto box = std::make_shared<OneShotBox>([build](std::optional<double> radius) {
        build->services.executor.post([build, radius] {
            build->cornerTime = build->now() - build->cornerStart;
            const double fallback = build->input.windowCornerRadius;
            if (radius) {
                build->project->windowCornerRadius = *radius;
                logger().info("Using window corner radius from first alpha frame: " + fixed2(*radius) + "pt fallback=" + fixed2(fallback)
                    + "pt delta=" + fixed2(std::abs(*radius - fallback)) + "pt analysis=" + milliseconds(build->cornerTime) + "ms");
            } else {
                logUnmeasuredCorner(fallback, build->cornerTime);
            }
            runAutoZoom(build);
        });
    });
    build->services.estimateCornerRadius(input.movie, input.recordingPixelScale, RecordingResultHandler::cornerMeasurementTimeout,
        [box](std::optional<double> radius) { box->resume(radius); });
}

// Steps 4 to 7: the usable duration, the tracks cut to it and the project.
void buildProject(const BuildPointer& build, double duration)
{
    if (!std::isfinite(duration) || duration < RecordingResultHandler::minimumDuration) {
        logger().error("Sanitized invalid recording duration " + seconds3(duration) + "s to " + seconds3(RecordingResultHandler::minimumDuration) + "s");
        duration = RecordingResultHandler::minimumDuration;
    }
    build->durationTime = build->now() - build->durationStart;

    auto& input = build->input;
    std::optional<CursorRecording> cursor = std::move(input.cursorRecording);
    if (cursor)
        cursor->fillStationaryGaps(duration);
    std::optional<KeystrokeRecording> keystrokes;
    if (input.keystrokeRecording) {
        keystrokes.emplace();
        for (const auto& event : input.keystrokeRecording->events) {
            if (event.timestamp >= 0 && event.timestamp <= duration)
                keystrokes->events.push_back(event);
        }
        input.keystrokeRecording.reset();
    }

    Project project(input.movie, duration, build->services.preferences);
    project.cursorRecording = std::move(cursor);
    project.keystrokeRecording = std::move(keystrokes);
    project.isWindowCapture = input.isWindowCapture;
    project.windowCapturePreservesAlpha = input.preservesAlpha;
    project.recordingPixelScale = input.recordingPixelScale;
    project.windowCornerRadius = input.windowCornerRadius;
    project.cursorEmbeddedInVideo = input.cursorEmbedded;
    build->project = std::move(project);
    measureWindowCorner(build);
}

}

RecordingResultError::RecordingResultError(std::int64_t number, std::string message)
    : Error(std::string(domain) + "." + std::to_string(number), std::move(message))
    , m_number(number)
{
}

OneShotBox::OneShotBox(Continuation continuation)
    : m_continuation(std::move(continuation))
{
}

bool OneShotBox::resume(std::optional<double> value)
{
    Continuation continuation;
    {
        std::lock_guard lock(m_lock);
        continuation = std::move(m_continuation);
        m_continuation = nullptr;
    }
    if (!continuation)
        return false;
    continuation(value);
    return true;
}

void RecordingResultHandler::makeProject(Input input, const Services& services, Completion completion)
{
    auto build = std::make_shared<Build>(Build { std::move(input), services, std::move(completion) });
    build->start = build->now();
    try {
        build->size = checkedMovieSize(build->input.movie);
    } catch (...) {
        auto failed = std::move(build->completion);
        failed({ std::nullopt, std::current_exception() });
        return;
    }
    build->fileName = build->input.movie.lastPathComponent();
    build->durationStart = build->now();
    if (!build->input.options.loadsActualDuration) {
        logWallClockDuration(*build, "fast editor open");
        buildProject(build, build->input.estimatedDuration);
        return;
    }
    loadActualDuration(build->input.movie, durationLoadTimeout, services, [build](std::optional<double> loaded) {
        if (loaded) {
            logger().info("Using actual asset duration: " + seconds3(*loaded) + "s (wall-clock: " + seconds3(build->input.estimatedDuration)
                    + "s), file: %s size=" + std::to_string(build->size),
                { privateField("file", build->fileName) });
            buildProject(build, *loaded);
        } else {
            logWallClockDuration(*build, "asset not ready");
            buildProject(build, build->input.estimatedDuration);
        }
    });
}

void RecordingResultHandler::loadActualDuration(const Url& movie, double timeoutSeconds, const Services& services,
    std::function<void(std::optional<double>)> answer)
{
    auto& executor = services.executor;
    auto box = std::make_shared<OneShotBox>([&executor, answer = std::move(answer)](std::optional<double> seconds) {
        executor.post([answer, seconds] { answer(seconds); });
    });
    // Set once the deadline passed, so that a probe stuck on a slow disk gives its worker back.
    auto deadlinePassed = std::make_shared<std::atomic<bool>>(false);
    auto timer = executor.postAfter(timeoutSeconds, [box, deadlinePassed] {
        deadlinePassed->store(true);
        box->resume(std::nullopt);
    });
    const auto path = movie.localFilePath();
    services.workers.submit([probe = services.probeDuration, path, box, deadlinePassed, timer] {
        std::optional<double> seconds;
        if (path)
            seconds = probe(*path, [deadlinePassed] { return deadlinePassed->load(); });
        if (box->resume(seconds))
            timer.cancel();
    });
}

std::vector<ZoomSpan> RecordingResultHandler::defaultZoomAnalysis(const CursorRecording& cursor, const Url& movie,
    const DefaultsReading& preferences)
{
    constexpr double zoomLevel = 1.525;
    constexpr double focusAssistAmount = 0.72;
    const auto config = ZoomAnalyzer::runtimeConfig(zoomLevel, focusAssistAmount, preferences);
    return ZoomAnalyzer::analyzeWithDiagnostics(cursor, movie.localFilePath(), config).spans;
}

}
