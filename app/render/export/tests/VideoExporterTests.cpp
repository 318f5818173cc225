#include "app/render/export/VideoExporter.h"

#include "app/automation/ledgers/AutomationPreviewRenderer.h"
#include "app/model/project/Project.h"
#include "app/model/recording/CursorRecording.h"
#include "app/model/timeline/ZoomSpan.h"
#include "app/recovery/recordings/TemporaryRecordingOwnershipRegistry.h"
#include "app/render/export/AutomationPreviewFrameRenderer.h"
#include "app/render/export/VideoExporterAdapter.h"
#include "app/render/export/core/ExportCancellationCoordinator.h"
#include "app/render/export/core/ExportProgressCoordinator.h"
#include "app/render/export/core/VideoExporterDiagnostics.h"
#include "app/render/export/core/WriterPipelineError.h"
#include "app/render/export/tests/ExportErrorKind.h"
#include "app/render/export/tests/ExportRunTestSupport.h"
#include "app/render/tests/RenderTestSupport.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/error/CancellationError.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/PosixError.h"
#include "platform/json/EnumRawValues.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/Log.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/core/RgbaPicture.h"
#include "platform/media/readers/VideoFileFrameSource.h"
#include "platform/media/core/VideoPixelBuffer.h"
#include "platform/media/tests/FfprobeReport.h"
#include "platform/media/tests/GeneratedClip.h"
#include "platform/media/tests/MediaWriterDriver.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TemporaryDirectory.h"

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace videoExporterTests {

using namespace kestrovane;
using kestrovane::test::exportErrorKind;
using kestrovane::test::ExportOutcome;
using kestrovane::test::WriteGate;

namespace {

const ExportEncodeAttempt hevcAttempt = ExportFailurePolicy::encodeAttemptCandidates[0];
const ExportEncodeAttempt h264Attempt = ExportFailurePolicy::encodeAttemptCandidates[1];


}

TEST(VideoExporterTests, RetriesOnlyFailuresAnotherEncoderMayNotHave)
{
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool retryable;
    };
    const Case cases[] = {
        { "writer back-pressure", std::make_exception_ptr(WriterPipelineError::writerBackpressure("mixed")), true },
        { "writer input unavailable", std::make_exception_ptr(ExportError::writerInputUnavailable()), true },
        { "no output buffer", std::make_exception_ptr(ExportError::exportSessionCreationFailed()), true },
        { "writer failed without an error", std::make_exception_ptr(ExportError::unknown()), true },
        { "any other error", std::make_exception_ptr(std::runtime_error("encoder crashed")), true },
        { "no frames", std::make_exception_ptr(ExportError::noVideoFramesWritten()), false },
        { "cancelled", std::make_exception_ptr(ExportError::cancelled()), false },
        { "audio", std::make_exception_ptr(ExportError::audioUnavailable()), false },
        { "destination", std::make_exception_ptr(ExportError::invalidOutputDestination()), false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(VideoExporter::isRetryable(entry.failure), entry.retryable);
    }
}

TEST(VideoExporterTests, TheFallbackRuleTellsCancellationTerminalAndEncoderFailuresApart)
{
    using Decision = VideoExporter::FallbackDecision;
    using State = ExportRunToken::State;
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool last;
        State state;
        Decision decision;
    };
    const auto backpressure = std::make_exception_ptr(WriterPipelineError::writerBackpressure("mixed"));
    const auto session = std::make_exception_ptr(ExportError::exportSessionCreationFailed());
    const Case cases[] = {
        { "export cancelled", std::make_exception_ptr(ExportError::cancelled()), false, State::active, Decision::failCancelled },
        { "task cancelled", std::make_exception_ptr(CancellationError()), false, State::active, Decision::failCancelled },
        { "cancelled on the last attempt", std::make_exception_ptr(ExportError::cancelled()), true, State::active, Decision::failCancelled },
        { "last attempt", session, true, State::active, Decision::failNormalized },
        { "run cancelled", session, false, State::cancelled, Decision::failNormalized },
        { "run committing", backpressure, false, State::committing, Decision::failNormalized },
        { "writer pipeline error", backpressure, false, State::active, Decision::retry },
        { "session creation", session, false, State::active, Decision::retry },
        { "reader output", std::make_exception_ptr(ExportError::readerOutputUnavailable()), false, State::active, Decision::retry },
        { "writer input", std::make_exception_ptr(ExportError::writerInputUnavailable()), false, State::active, Decision::retry },
        { "image", std::make_exception_ptr(ExportError::imageNotLoaded()), false, State::active, Decision::retry },
        { "unknown", std::make_exception_ptr(ExportError::unknown()), false, State::active, Decision::retry },
        { "underlying", std::make_exception_ptr(std::runtime_error("encoder crashed")), false, State::active, Decision::retry },
        { "disk full", std::make_exception_ptr(ExportError::diskFull()), false, State::active, Decision::failNormalized },
        { "full disk beneath", std::make_exception_ptr(PosixError(ENOSPC, "write")), false, State::active, Decision::failNormalized },
        { "source missing", std::make_exception_ptr(ExportError::sourceFileMissing()), false, State::active, Decision::failNormalized },
        { "destination", std::make_exception_ptr(ExportError::invalidOutputDestination()), false, State::active, Decision::failNormalized },
        { "no video", std::make_exception_ptr(ExportError::noVideoTrack()), false, State::active, Decision::failNormalized },
        { "composition", std::make_exception_ptr(ExportError::compositionFailed()), false, State::active, Decision::failNormalized },
        { "audio", std::make_exception_ptr(ExportError::audioUnavailable()), false, State::active, Decision::failNormalized },
        { "no frames", std::make_exception_ptr(ExportError::noVideoFramesWritten()), false, State::active, Decision::failNormalized },
        { "gif too large", std::make_exception_ptr(ExportError::gifTooLarge()), false, State::active, Decision::failNormalized },
        { "overwrite", std::make_exception_ptr(ExportError::overwriteUnsupportedOnVolume()), false, State::active, Decision::failNormalized },
        { "not downloaded", std::make_exception_ptr(ExportError::outputNotDownloaded()), false, State::active, Decision::failNormalized },
        { "recovery", std::make_exception_ptr(ExportError::outputRecoveryRequired({ "/tmp/kept" }, std::nullopt)), false, State::active,
            Decision::failNormalized },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(VideoExporter::fallbackDecision(entry.failure, entry.last, entry.state), entry.decision);
    }
}

TEST(VideoExporterTests, CancellationsAndMissingTracksAreToldApartFromOtherFailures)
{
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool cancellation;
        bool missingTracks;
    };
    const auto picture = std::make_exception_ptr(MediaError(MediaError::Code::trackListUnavailable, "/shots/one.png"));
    const Case cases[] = {
        { "export cancelled", std::make_exception_ptr(ExportError::cancelled()), true, false },
        { "task cancelled", std::make_exception_ptr(CancellationError()), true, false },
        { "other export error", std::make_exception_ptr(ExportError::writerBackpressure()), false, false },
        { "still picture", picture, false, true },
        { "still picture beneath its export error", std::make_exception_ptr(ExportFailurePolicy::normalize(picture)), false, true },
        { "other media error", std::make_exception_ptr(MediaError(MediaError::Code::openFailed)), false, false },
        { "foreign", std::make_exception_ptr(std::runtime_error("boom")), false, false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(VideoExporterDiagnostics::isCancellation(entry.failure), entry.cancellation);
        EXPECT_EQ(VideoExporterDiagnostics::isMissingAssetTracksFailure(ExportFailurePolicy::normalize(entry.failure)), entry.missingTracks);
    }
    EXPECT_FALSE(VideoExporterDiagnostics::isCancellation(nullptr));
}

TEST(VideoExporterTests, TheRecordingAndEveryCustomBackgroundAreProtectedInputs)
{
    Project project = test::plainProject();
    EXPECT_EQ(VideoExporter::protectedInputURLs(project), std::vector<Url> { project.sourceVideoURL });

    const Url first = Url::fileUrl("/pictures/first.png");
    const Url second = Url::fileUrl("/pictures/second.png");
    project.look.canvasCustomBackgroundURLs = { first, second };
    project.look.canvasCustomBackgroundURL = second;
    // In the order of the project's background references, where the selected picture leads.
    EXPECT_EQ(VideoExporter::protectedInputURLs(project), (std::vector<Url> { project.sourceVideoURL, second, first }));
}

TEST(VideoExporterTests, TheOutputFileSizeIsTheFilesByteCountOrNone)
{
    test::TemporaryDirectory folder;
    const auto file = folder / "out.mp4";
    std::ofstream(file) << std::string(1234, 'x');
    EXPECT_EQ(VideoExporter::outputFileSize(Url::fileUrl(file.string())), 1234);
    EXPECT_EQ(VideoExporter::outputFileSize(Url::fileUrl((folder / "missing.mp4").string())), std::nullopt);
}

TEST(VideoExporterTests, TheCompressionPlanFollowsTheRenderSizeQualitySourceRateAndCodec)
{
    using ExportEncoding::IntegerRange;
    struct Case {
        const char* name;
        ExportEncodeAttempt attempt;
        Size render;
        Size source;
        double quality;
        std::optional<double> dataRate;
        double duration;
        IntegerRange bounds;
        std::int64_t target;
        std::optional<double> encoderQuality;
        std::optional<std::int64_t> frameCount;
        bool reordering;
        std::optional<std::string> profile;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const char* hevcProfile = "kVTProfileLevel_HEVC_Main10_AutoLevel";
    const char* h264Profile = "AVVideoProfileLevelH264HighAutoLevel";
    const Case cases[] = {
        // The ratio to the source's reference rate is 0.27, held at 0.4: a quarter of the pixels at
        // 0.4 of 12 Mbit/s.
        { "hevc factor held at 0.4", hevcAttempt, { 1280, 720 }, { 2560, 1440 }, 80, 12'000'000, 2.5, { 1'200'000, 2'556'887 }, 2'556'887, 0.61,
            std::nullopt, true, hevcProfile },
        { "h264 over 2.5 s", h264Attempt, { 1280, 720 }, { 2560, 1440 }, 80, 12'000'000, 2.5, { 1'200'000, 3'760'128 }, 3'760'128, std::nullopt, 150,
            false, h264Profile },
        { "h264 over 0 s counts 0.1 s", h264Attempt, { 1280, 720 }, { 2560, 1440 }, 80, 12'000'000, 0, { 1'200'000, 3'760'128 }, 3'760'128,
            std::nullopt, 6, false, h264Profile },
        { "h264 over a NaN length counts 0.1 s", h264Attempt, { 1280, 720 }, { 2560, 1440 }, 80, 12'000'000, nan, { 1'200'000, 3'760'128 },
            3'760'128, std::nullopt, 6, false, h264Profile },
        // Twice the source's size at full quality: the ratio 5.2 is held at 1.35, four times the pixels.
        { "hevc ratio held at 1.35", hevcAttempt, { 3840, 2160 }, { 1920, 1080 }, 100, 10'000'000, 2.5, { 27'072'922, 54'000'000 }, 27'072'922, 0.70,
            std::nullopt, true, hevcProfile },
        { "NaN quality counts as 0", hevcAttempt, { 1280, 720 }, { 2560, 1440 }, nan, 12'000'000, 2.5, { 752'026, 1'200'000 }, 752'026, 0.25,
            std::nullopt, true, hevcProfile },
        { "negative quality", hevcAttempt, { 1280, 720 }, { 2560, 1440 }, -5, 12'000'000, 2.5, { 752'026, 1'200'000 }, 752'026, 0.25, std::nullopt,
            true, hevcProfile },
        { "no data rate", hevcAttempt, { 1280, 720 }, { 2560, 1440 }, 80, std::nullopt, 2.5, { 2'556'887, 2'556'887 }, 2'556'887, 0.61,
            std::nullopt, true, hevcProfile },
        { "zero data rate", h264Attempt, { 1280, 720 }, { 2560, 1440 }, 80, 0, 2.5, { 3'760'128, 3'760'128 }, 3'760'128, std::nullopt, 150, false,
            h264Profile },
        { "no source pixels", h264Attempt, { 1280, 720 }, { 0, 0 }, 80, 12'000'000, 2.5, { 3'760'128, 3'760'128 }, 3'760'128, std::nullopt, 150,
            false, h264Profile },
        // A hostile data rate saturates instead of overflowing.
        { "huge data rate", h264Attempt, { 1280, 720 }, { 2560, 1440 }, 80, 1e300, 2.5, { 3'760'128, std::numeric_limits<std::int64_t>::max() },
            3'760'128, std::nullopt, 150, false, h264Profile },
        { "other codec", { ExportEncoding::VideoCodec::other, ExportEncoding::MP4RateControl::averageBitrate }, { 1280, 720 }, { 2560, 1440 }, 80,
            std::nullopt, 2.5, { 3'760'128, 3'760'128 }, 3'760'128, std::nullopt, std::nullopt, true, std::nullopt },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto plan = VideoExporter::compressionPlan(entry.attempt, entry.render, entry.source, entry.quality, entry.dataRate, entry.duration);
        EXPECT_EQ(plan.bitrateBounds, entry.bounds);
        EXPECT_EQ(plan.targetBitrate, entry.target);
        ASSERT_EQ(plan.encoderQuality.has_value(), entry.encoderQuality.has_value());
        if (entry.encoderQuality) {
            EXPECT_NEAR(*plan.encoderQuality, *entry.encoderQuality, 1e-12);
        }
        EXPECT_EQ(plan.sourceFrameCount, entry.frameCount);
        EXPECT_EQ(plan.allowFrameReordering, entry.reordering);
        EXPECT_EQ(plan.profileLevel, entry.profile);
        EXPECT_EQ(plan.expectedFrameRate, 60.0);
        EXPECT_EQ(plan.maxKeyFrameInterval, 120);
        EXPECT_EQ(plan.maxKeyFrameIntervalDuration, 2.0);
    }
}

namespace {

// A half-second recording of `audioTracks` tone tracks and a plain project of it, exported on one
// worker (a second run starts only after the first has ended) with a main executor the test drives.
// Breadcrumbs, handled messages and the exporter's log lines are recorded.
struct ExporterHarness : test::ExportTrailRecorder {
    explicit ExporterHarness(int audioTracks = 0)
    {
        test::isolatedRecoveryLease();
        test::writeRecordingSegment(recording, 64, 36, audioTracks, { .frameCount = 30 });
        project.look = ProjectLook::plain();
        services.main = &main;
        services.pool = &*pool;
        services.clock = &clock;
        services.pipeline.finishTimers = &main;
    }

    // Every attempt lands in the scripted writer: `script` answers the attempt with its index.
    void scriptWrites(std::function<VideoWriterPipeline::Result(std::size_t attempt, const VideoWriterPipeline::Configuration&,
            ExportProgressCoordinator&, const ExportCancellationCoordinator&)> script)
    {
        services.write = [this, script = std::move(script)](const VideoWriterPipeline::Configuration& configuration,
                             ExportProgressCoordinator& progress, const ExportCancellationCoordinator& cancellation, std::stop_token) {
            std::size_t index;
            {
                std::lock_guard guard(lock);
                index = configurations.size();
                configurations.push_back(configuration);
            }
            return script(index, configuration, progress, cancellation);
        };
    }

    // A write that commits and succeeds at once.
    static VideoWriterPipeline::Result committed(const VideoWriterPipeline::Configuration& configuration, const ExportCancellationCoordinator& cancellation)
    {
        cancellation.beginCommitHandler();
        return { ExportedFile { configuration.outputURL, std::nullopt }, 1, 0 };
    }

    Url output(const char* name) const { return Url::fileUrl((folder / name).string()); }

    // Waits for every job on the pool to end (jobs not started yet are dropped), then runs what they
    // posted.
    void finishJobs()
    {
        pool.reset();
        main.runUntilIdle();
    }

    // Whether no run holds the output any longer: a run releases the lease it took itself last.
    static bool outputIsFree(const Url& url) { return test::outputIsFree(url); }

    // Records what reaches the caller, from whichever thread reports it.
    VideoExporting::ProgressHandler progressRecorder()
    {
        return [this](double value) {
            std::lock_guard guard(lock);
            progress.push_back(value);
        };
    }

    void start(VideoExporting& exporter, ExportFormat format, const Url& outputURL, ExportOutcome& outcome,
        VideoExporting::ProgressHandler progress = {}, const std::optional<ExportOutputPathRegistry::Lease>& lease = std::nullopt)
    {
        exporter.exportProject(project, ExportPreset::automatic, format, 1, videoQualityPercent, 55, 0, outputURL, lease, nullptr,
            std::move(progress), [this] { ++fallbackRetries; }, outcome.completion());
    }

    std::vector<std::string> logLines(std::string_view prefix) const { return categoryLogLines("VideoExporter", prefix); }

    test::TemporaryDirectory folder;
    std::filesystem::path recording = folder / "recording.mov";
    Project project { Url::fileUrl(recording.string()), 0.5, test::NoStoredPreferences() };
    SystemClock clock;
    MainExecutor main { clock };
    std::optional<WorkerPool> pool { std::in_place, 1 };
    VideoExporter::Services services;
    double videoQualityPercent = 80;
    std::vector<VideoWriterPipeline::Configuration> configurations;
    std::atomic<int> fallbackRetries = 0;
    std::vector<double> progress;
};

}

TEST(VideoExporterTests, AnEncoderDependentHevcFailureFallsBackToH264OnceAndATerminalOneFailsAtOnce)
{
    struct Case {
        const char* name;
        std::exception_ptr hevcFailure;
        std::size_t attempts;
        std::optional<ExportError::Kind> delivered;
    };
    const Case cases[] = {
        { "session creation", std::make_exception_ptr(ExportError::exportSessionCreationFailed()), 2, std::nullopt },
        { "writer pipeline", std::make_exception_ptr(WriterPipelineError::writerBackpressure("mixed")), 2, std::nullopt },
        { "disk full", std::make_exception_ptr(ExportError::diskFull()), 1, ExportError::Kind::diskFull },
        { "source missing", std::make_exception_ptr(ExportError::sourceFileMissing()), 1, ExportError::Kind::sourceFileMissing },
        { "destination", std::make_exception_ptr(ExportError::invalidOutputDestination()), 1, ExportError::Kind::invalidOutputDestination },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ExporterHarness harness;
        harness.scriptWrites([&](std::size_t attempt, const auto& configuration, auto&, const auto& cancellation) {
            if (attempt == 0)
                std::rethrow_exception(entry.hevcFailure);
            return ExporterHarness::committed(configuration, cancellation);
        });
        VideoExporter exporter(harness.services);
        ExportOutcome outcome;
        harness.start(exporter, ExportFormat::mp4, harness.output("out.mp4"), outcome);
        ASSERT_TRUE(harness.main.runUntil([&] { return outcome.calls > 0; }, 60));
        harness.main.runUntilIdle();
        EXPECT_EQ(outcome.calls, 1);
        ASSERT_EQ(harness.configurations.size(), entry.attempts);
        EXPECT_EQ(harness.configurations[0].videoCodec, ExportEncoding::VideoCodec::hevc);
        const std::size_t retries = entry.attempts - 1;
        EXPECT_EQ(harness.fallbackRetries, static_cast<int>(retries));
        EXPECT_EQ(harness.logLines("Export with codec").size(), retries);
        if (retries) {
            EXPECT_EQ(harness.configurations[1].videoCodec, ExportEncoding::VideoCodec::h264);
            EXPECT_EQ(harness.logLines("Export with codec")[0], "Export with codec hvc1 rateControl constantQuality failed, retrying with avc1 averageBitrate");
        }
        EXPECT_EQ(harness.logLines("Starting MP4 export with codec: ").size(), entry.attempts);
        EXPECT_EQ(outcome.exported.has_value(), !entry.delivered);
        EXPECT_EQ(exportErrorKind(outcome.failure), entry.delivered);
        // One "mp4 attempt started" per attempt, with the attempt's codec and rate control.
        std::vector<std::string> codecs;
        for (const auto& breadcrumb : harness.breadcrumbs) {
            if (breadcrumb.message == "mp4 attempt started")
                codecs.push_back(breadcrumb.data["codec"].get<std::string>() + " " + breadcrumb.data["rateControl"].get<std::string>() + " "
                    + (breadcrumb.data["allowFrameReordering"].get<bool>() ? "reordering" : "in order"));
        }
        const std::vector<std::string> allAttempts { "hvc1 constantQuality reordering", "avc1 averageBitrate in order" };
        EXPECT_EQ(codecs, std::vector<std::string>(allAttempts.begin(), allAttempts.begin() + static_cast<long>(entry.attempts)));
    }
}

TEST(VideoExporterTests, TheLastAttemptsFailureIsDeliveredNormalisedAndAnEmptyListAsUnknown)
{
    struct Case {
        const char* name;
        std::optional<std::vector<ExportEncodeAttempt>> attempts;
        std::size_t writes;
        ExportError::Kind delivered;
    };
    const Case cases[] = {
        { "both attempts", std::nullopt, 2, ExportError::Kind::writerBackpressure },
        { "no attempts", std::vector<ExportEncodeAttempt> {}, 0, ExportError::Kind::unknown },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ExporterHarness harness;
        harness.services.encodeAttempts = entry.attempts;
        harness.scriptWrites([](std::size_t, const auto&, auto&, const auto&) -> VideoWriterPipeline::Result {
            throw WriterPipelineError::writerBackpressure("mixed-tail");
        });
        VideoExporter exporter(harness.services);
        ExportOutcome outcome;
        harness.start(exporter, ExportFormat::mp4, harness.output("out.mp4"), outcome);
        ASSERT_TRUE(harness.main.runUntil([&] { return outcome.calls > 0; }, 60));
        EXPECT_EQ(harness.configurations.size(), entry.writes);
        EXPECT_EQ(exportErrorKind(outcome.failure), entry.delivered);
    }
}

TEST(VideoExporterTests, AnAttemptIsSizedByThePresetAndTheScaleClampedToTheEncodeLimit)
{
    struct Case {
        const char* name;
        ExportPreset preset;
        double scale;
        Size render;
        std::optional<std::string> clampLine;
    };
    const Case cases[] = {
        { "auto at 1", ExportPreset::automatic, 1, { 64, 36 }, std::nullopt },
        { "square", ExportPreset::square1x1, 1, { 36, 36 }, std::nullopt },
        { "auto at 2", ExportPreset::automatic, 2, { 128, 72 }, std::nullopt },
        // 64 pixels fit 3840 at most 60 times.
        { "auto at 100", ExportPreset::automatic, 100, { 3840, 2160 },
            "Clamped video export scale from 100.000000 to 60.000000 to fit max encode dimension 3840" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ExporterHarness harness;
        harness.scriptWrites([](std::size_t, const auto& configuration, auto&, const auto& cancellation) {
            return ExporterHarness::committed(configuration, cancellation);
        });
        VideoExporter exporter(harness.services);
        ExportOutcome outcome;
        exporter.exportProject(harness.project, entry.preset, ExportFormat::mp4, entry.scale, 80, 55, 0, harness.output("out.mp4"), std::nullopt,
            nullptr, {}, {}, outcome.completion());
        ASSERT_TRUE(harness.main.runUntil([&] { return outcome.calls > 0; }, 60));
        ASSERT_TRUE(outcome.exported);
        ASSERT_EQ(harness.configurations.size(), 1u);
        const auto& configuration = harness.configurations[0];
        EXPECT_EQ(configuration.renderSize, entry.render);
        EXPECT_EQ(configuration.frameRenderResources->renderSize, entry.render);
        EXPECT_EQ(configuration.exportFrameRate, 60.0);
        EXPECT_NEAR(configuration.totalDuration, 0.5, 0.02);
        EXPECT_EQ(configuration.compressionPlan.targetBitrate,
            ExportEncoding::mp4CodecAdjustedBitrate(ExportEncoding::VideoCodec::hevc, entry.render.width * entry.render.height, 80));
        const auto clampLines = harness.logLines("Clamped video export scale");
        EXPECT_EQ(clampLines.size(), entry.clampLine ? 1u : 0u);
        if (entry.clampLine && !clampLines.empty()) {
            EXPECT_EQ(clampLines[0], *entry.clampLine);
        }
        const auto completed = harness.logLines("Export completed:");
        ASSERT_EQ(completed.size(), 1u);
        // Nothing was written, so size and colour read as "nil"; the output path stays private.
        EXPECT_NE(completed[0].find("output=<private> frames=1 adjustedVideoPTS=0 codec=hvc1 sourceSize=64x36"), std::string::npos) << completed[0];
        EXPECT_NE(completed[0].find("actualOutputFileSize=nil color=codec=nil prim=nil tf=nil mat=nil"), std::string::npos) << completed[0];
    }
}

TEST(VideoExporterTests, ProgressReachesTheCallerOnlyRisingWithinZeroAndOneAndNeverAtZero)
{
    ExporterHarness harness;
    harness.scriptWrites([](std::size_t, const auto& configuration, ExportProgressCoordinator& progress, const auto& cancellation) {
        for (double value : { 0.0, 0.5, 0.4, 0.6, -3.0, 1.7, 0.9 })
            progress.report(value);
        return ExporterHarness::committed(configuration, cancellation);
    });
    VideoExporter exporter(harness.services);
    ExportOutcome outcome;
    harness.start(exporter, ExportFormat::mp4, harness.output("out.mp4"), outcome, harness.progressRecorder());
    ASSERT_TRUE(harness.main.runUntil([&] { return outcome.calls > 0; }, 60));
    EXPECT_EQ(harness.progress, (std::vector<double> { 0.5, 0.6, 1.0 }));
}

TEST(VideoExporterTests, CancelSucceedsOnlyForAnActiveRunWhichThenDeliversNothing)
{
    ExporterHarness harness;
    // The only worker is busy until the test lets it go, so the run is registered but not started.
    WriteGate busy;
    harness.pool->submit([&] { busy.arriveAndWait(); });
    ASSERT_TRUE(busy.waitForArrivals(1));
    VideoExporter exporter(harness.services);
    EXPECT_FALSE(exporter.cancel());
    ExportOutcome outcome;
    harness.start(exporter, ExportFormat::mp4, harness.output("out.mp4"), outcome);
    EXPECT_TRUE(exporter.cancel());
    EXPECT_FALSE(exporter.cancel());
    busy.open();
    harness.finishJobs();
    EXPECT_TRUE(ExporterHarness::outputIsFree(harness.output("out.mp4")));
    EXPECT_EQ(outcome.calls, 0);
    EXPECT_EQ(harness.breadcrumbMessages(), (std::vector<std::string> { "started", "cancelled" }));
    EXPECT_TRUE(harness.breadcrumbMessages("export.failure").empty());
    EXPECT_EQ(harness.logLines("Export cancelled").size(), 1u);
    EXPECT_TRUE(harness.configurations.empty());
}

TEST(VideoExporterTests, ARunCancelledMidWriteDeliversNothingAndOneThatCommittedCannotBeCancelled)
{
    struct Case {
        const char* name;
        bool commitBeforeCancel;
    };
    for (const Case& entry : { Case { "cancelled while writing", false }, Case { "committing", true } }) {
        SCOPED_TRACE(entry.name);
        ExporterHarness harness;
        WriteGate gate;
        harness.scriptWrites([&](std::size_t, const auto& configuration, auto&, const ExportCancellationCoordinator& cancellation) {
            if (entry.commitBeforeCancel)
                cancellation.beginCommitHandler();
            gate.arriveAndWait();
            if (!entry.commitBeforeCancel && cancellation.isCancelled())
                throw ExportError::cancelled();
            return VideoWriterPipeline::Result { ExportedFile { configuration.outputURL, std::nullopt }, 1, 0 };
        });
        VideoExporter exporter(harness.services);
        ExportOutcome outcome;
        harness.start(exporter, ExportFormat::mp4, harness.output("out.mp4"), outcome);
        ASSERT_TRUE(gate.waitForArrivals(1));
        EXPECT_EQ(exporter.cancel(), !entry.commitBeforeCancel);
        gate.open();
        if (entry.commitBeforeCancel) {
            ASSERT_TRUE(harness.main.runUntil([&] { return outcome.calls > 0; }, 60));
            EXPECT_TRUE(outcome.exported);
        } else {
            // The silent end releases the run's own lease.
            harness.finishJobs();
            EXPECT_TRUE(ExporterHarness::outputIsFree(harness.output("out.mp4")));
        }
        harness.main.runUntilIdle();
        EXPECT_EQ(outcome.calls, entry.commitBeforeCancel ? 1 : 0);
        EXPECT_EQ(harness.configurations.size(), 1u);
        const auto messages = harness.breadcrumbMessages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "complete"), entry.commitBeforeCancel ? 1 : 0);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "cancelled"), entry.commitBeforeCancel ? 0 : 1);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "failed"), 0);
    }
}

TEST(VideoExporterTests, OfTwoRunsOnOneExporterTheFirstStillActiveNeverCompletes)
{
    ExporterHarness harness;
    WriteGate first;
    harness.scriptWrites([&](std::size_t attempt, const auto& configuration, auto&, const ExportCancellationCoordinator& cancellation) {
        if (attempt == 0) {
            first.arriveAndWait();
            if (cancellation.isCancelled())
                throw ExportError::cancelled();
        }
        return ExporterHarness::committed(configuration, cancellation);
    });
    harness.pool.emplace(2);
    harness.services.pool = &*harness.pool;
    VideoExporter exporter(harness.services);
    ExportOutcome firstOutcome;
    ExportOutcome secondOutcome;
    harness.start(exporter, ExportFormat::mp4, harness.output("first.mp4"), firstOutcome);
    ASSERT_TRUE(first.waitForArrivals(1));
    harness.start(exporter, ExportFormat::mp4, harness.output("second.mp4"), secondOutcome);
    ASSERT_TRUE(harness.main.runUntil([&] { return secondOutcome.calls > 0; }, 60));
    first.open();
    // The first run's job ends silently and releases its own lease.
    harness.finishJobs();
    EXPECT_TRUE(ExporterHarness::outputIsFree(harness.output("first.mp4")));
    EXPECT_EQ(firstOutcome.calls, 0);
    EXPECT_EQ(secondOutcome.calls, 1);
    ASSERT_TRUE(secondOutcome.exported);
    EXPECT_EQ(secondOutcome.exported->outputURL, harness.folder / "second.mp4");
}

TEST(VideoExporterTests, AnExporterLetGoMidRunStillCompletesWithItsProgressStopped)
{
    ExporterHarness harness;
    WriteGate gate;
    harness.scriptWrites([&](std::size_t, const auto& configuration, ExportProgressCoordinator& progress, const auto& cancellation) {
        progress.report(0.3);
        gate.arriveAndWait();
        progress.report(0.9);
        return ExporterHarness::committed(configuration, cancellation);
    });
    ExportOutcome outcome;
    {
        auto exporter = std::make_shared<VideoExporter>(harness.services);
        harness.start(*exporter, ExportFormat::mp4, harness.output("out.mp4"), outcome, harness.progressRecorder());
        ASSERT_TRUE(gate.waitForArrivals(1));
    }
    gate.open();
    ASSERT_TRUE(harness.main.runUntil([&] { return outcome.calls > 0; }, 60));
    EXPECT_TRUE(outcome.exported);
    EXPECT_EQ(harness.progress, std::vector<double> { 0.3 });
}

TEST(VideoExporterTests, ARunHoldsItsOwnLeaseThroughItsCompletionAndReleasesItAfterwards)
{
    ExporterHarness harness;
    harness.scriptWrites([](std::size_t, const auto& configuration, auto&, const auto& cancellation) {
        return ExporterHarness::committed(configuration, cancellation);
    });
    VideoExporter exporter(harness.services);
    const Url output = harness.output("out.mp4");
    std::optional<ExportError::Kind> rebindDuringCompletion;
    bool completed = false;
    exporter.exportProject(harness.project, ExportPreset::automatic, ExportFormat::mp4, 1, 80, 55, 0, output, std::nullopt, nullptr, {}, {},
        [&](std::optional<ExportedFile>, std::exception_ptr) {
            try {
                ExportOutputPathRegistry::shared().bind(output);
            } catch (const ExportError& error) {
                rebindDuringCompletion = error.kind();
            }
            completed = true;
        });
    ASSERT_TRUE(harness.main.runUntil([&] { return completed; }, 60));
    harness.main.runUntilIdle();
    EXPECT_EQ(rebindDuringCompletion, ExportError::Kind::invalidOutputDestination);
    auto bound = ExportOutputPathRegistry::shared().bind(output);
    EXPECT_TRUE(bound.releasesWhenFinished);
    ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.release(bound.lease); });
    // The exporter is idle again: nothing left to cancel.
    EXPECT_FALSE(exporter.cancel());
}

TEST(VideoExporterTests, ATemporaryRecordingIsHeldOnceForTheWholeRunOnEveryEnding)
{
    enum class Ending { success, failure, cancellation };
    for (Ending ending : { Ending::success, Ending::failure, Ending::cancellation }) {
        SCOPED_TRACE(static_cast<int>(ending));
        ExporterHarness harness;
        const std::string source = TemporaryRecordingOwnershipRegistry::canonicalPath(harness.recording);
        std::vector<std::filesystem::path> asked;
        harness.services.isTemporaryRecording = [&](const std::filesystem::path& path) {
            asked.push_back(path);
            return path == source;
        };
        WriteGate gate;
        std::vector<std::int64_t> holdsDuringWrite;
        harness.scriptWrites([&](std::size_t, const auto& configuration, auto&, const ExportCancellationCoordinator& cancellation) {
            holdsDuringWrite.push_back(TemporaryRecordingOwnershipRegistry::ownerCount(source));
            gate.arriveAndWait();
            if (ending != Ending::success)
                throw ExportError::diskFull();
            return ExporterHarness::committed(configuration, cancellation);
        });
        VideoExporter exporter(harness.services);
        ExportOutcome outcome;
        harness.start(exporter, ExportFormat::mp4, harness.output("out.mp4"), outcome);
        ASSERT_TRUE(gate.waitForArrivals(1));
        if (ending == Ending::cancellation) {
            EXPECT_TRUE(exporter.cancel());
        }
        gate.open();
        if (ending != Ending::cancellation) {
            ASSERT_TRUE(harness.main.runUntil([&] { return outcome.calls > 0; }, 60));
        }
        harness.finishJobs();
        EXPECT_EQ(TemporaryRecordingOwnershipRegistry::ownerCount(source), 0);
        EXPECT_EQ(asked, std::vector<std::filesystem::path> { source });
        EXPECT_EQ(holdsDuringWrite, std::vector<std::int64_t> { 1 });
        EXPECT_EQ(outcome.calls, ending == Ending::cancellation ? 0 : 1);
    }
}

TEST(VideoExporterTests, StillImageFormatsFailAsNoVideoTrackWithAFailureReport)
{
    for (ExportFormat format : { ExportFormat::png, ExportFormat::jpeg }) {
        SCOPED_TRACE(rawValue(format));
        ExporterHarness harness;
        VideoExporter exporter(harness.services);
        ExportOutcome outcome;
        harness.start(exporter, format, harness.output("out.png"), outcome);
        ASSERT_TRUE(harness.main.runUntil([&] { return outcome.calls > 0; }, 60));
        harness.main.runUntilIdle();
        EXPECT_EQ(exportErrorKind(outcome.failure), ExportError::Kind::noVideoTrack);
        ASSERT_EQ(harness.breadcrumbs.size(), 3u);
        const auto& started = harness.breadcrumbs[0];
        EXPECT_EQ(started.message, "started");
        EXPECT_EQ(started.data, (nlohmann::json { { "format", rawValue(format) }, { "preset", "auto" }, { "mediaKind", "video" },
                                    { "duration", harness.project.effectiveDuration() }, { "resolutionScale", 1.0 } }));
        EXPECT_EQ(harness.breadcrumbs[1].category, "export");
        EXPECT_EQ(harness.breadcrumbs[1].message, "failed");
        EXPECT_EQ(harness.breadcrumbs[1].data, (nlohmann::json { { "format", rawValue(format) }, { "error", "ExportError" } }));
        EXPECT_EQ(harness.breadcrumbs[2].category, "export.failure");
        EXPECT_EQ(harness.breadcrumbs[2].message, "video detail");
        EXPECT_EQ(harness.breadcrumbs[2].data, (nlohmann::json { { "format", rawValue(format) }, { "mediaKind", "video" },
                                                   { "missingAssetTracksFailure", false }, { "errorType", "ExportError" },
                                                   { "domain", "export.noVideoTrack" }, { "code", 0 } }));
        ASSERT_EQ(harness.messages.size(), 1u);
        EXPECT_EQ(harness.messages[0].first, "Video export failed");
        EXPECT_EQ(harness.messages[0].second, CrashReportLevel::error);
    }
}

TEST(VideoExporterTests, AStillPictureSourceIsReportedWithoutAMessageOnlyForAScreenshotProject)
{
    for (MediaKind kind : { MediaKind::screenshot, MediaKind::video }) {
        SCOPED_TRACE(rawValue(kind));
        ExporterHarness harness;
        const auto picture = harness.folder / "shot.png";
        QImage image(32, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "PNG"));
        harness.project.sourceVideoURL = Url::fileUrl(picture.string());
        harness.project.mediaKind = kind;
        VideoExporter exporter(harness.services);
        ExportOutcome outcome;
        harness.start(exporter, ExportFormat::mp4, harness.output("out.mp4"), outcome);
        ASSERT_TRUE(harness.main.runUntil([&] { return outcome.calls > 0; }, 60));
        harness.main.runUntilIdle();
        EXPECT_EQ(exportErrorKind(outcome.failure), ExportError::Kind::underlying);
        const auto failure = std::find_if(harness.breadcrumbs.begin(), harness.breadcrumbs.end(), [](const auto& b) { return b.category == "export.failure"; });
        ASSERT_NE(failure, harness.breadcrumbs.end());
        EXPECT_EQ(failure->data["missingAssetTracksFailure"], true);
        EXPECT_EQ(failure->data["mediaKind"], kind == MediaKind::screenshot ? "screenshot" : "video");
        EXPECT_EQ(harness.messages.size(), kind == MediaKind::screenshot ? 0u : 1u);
        // The picture's failure does not depend on the encoder, yet is no terminal case: both attempts ran.
        EXPECT_EQ(harness.logLines("Starting MP4 export").size(), 2u);
    }
}

TEST(VideoExporterTests, BadSourcesFailWithTheirOwnErrorsAndNothingReachesTheDestination)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        ExportError::Kind delivered;
        std::size_t attempts;
    };
    const Case cases[] = {
        { "missing", [](const std::filesystem::path&) {}, ExportError::Kind::sourceFileMissing, 1 },
        { "no video", [](const std::filesystem::path& path) { test::writeAudioOnlyClip(path, 0.5); }, ExportError::Kind::noVideoTrack, 1 },
        { "not media", [](const std::filesystem::path& path) { std::ofstream(path) << "plain text, not a movie\n"; }, ExportError::Kind::underlying,
            2 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ExporterHarness harness;
        std::filesystem::remove(harness.recording);
        entry.make(harness.recording);
        VideoExporter exporter(harness.services);
        ExportOutcome outcome;
        const auto output = harness.folder / "out.mp4";
        harness.start(exporter, ExportFormat::mp4, Url::fileUrl(output.string()), outcome);
        ASSERT_TRUE(harness.main.runUntil([&] { return outcome.calls > 0; }, 60));
        EXPECT_EQ(exportErrorKind(outcome.failure), entry.delivered);
        EXPECT_EQ(harness.logLines("Starting MP4 export").size(), entry.attempts);
        EXPECT_EQ(harness.fallbackRetries, static_cast<int>(entry.attempts) - 1);
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST(VideoExporterTests, AnOutputThatIsTheSourceOrAHardLinkToItIsRefusedAndTheSourceKept)
{
    for (bool hardLink : { false, true }) {
        SCOPED_TRACE(hardLink ? "hard link" : "same path");
        ExporterHarness harness;
        std::ifstream before(harness.recording, std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(before)), {});
        auto destination = harness.recording;
        if (hardLink) {
            destination = harness.folder / "link.mov";
            std::filesystem::create_hard_link(harness.recording, destination);
        }
        VideoExporter exporter(harness.services);
        ExportOutcome outcome;
        harness.start(exporter, ExportFormat::mp4, Url::fileUrl(destination.string()), outcome);
        ASSERT_TRUE(harness.main.runUntil([&] { return outcome.calls > 0; }, 120));
        EXPECT_EQ(exportErrorKind(outcome.failure), ExportError::Kind::invalidOutputDestination);
        EXPECT_EQ(harness.fallbackRetries, 0);
        std::ifstream after(harness.recording, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), original);
    }
}

TEST(VideoExporterTests, EarlyRefusalsArriveOnTheMainExecutorWithoutBreadcrumbs)
{
    ExporterHarness harness;
    test::RecoveryStorageFixture storage;
    // A lease that has not started is not ready for a new operation.
    SharedRecoveryProcessLease idleLease(storage.storageRoot(), SharedRecoveryProcessLease::sharedLockFilename);
    VideoExporter exporter(harness.services);
    ExportOutcome notReady;
    exporter.exportProject(harness.project, ExportPreset::automatic, ExportFormat::mp4, 1, 80, 55, 0, harness.output("out.mp4"), std::nullopt,
        &idleLease, {}, {}, notReady.completion());
    // A lease for another path does not own this one.
    auto other = ExportOutputPathRegistry::shared().bind(harness.output("other.mp4"));
    ExportOutcome stale;
    exporter.exportProject(harness.project, ExportPreset::automatic, ExportFormat::mp4, 1, 80, 55, 0, harness.output("out.mp4"), other.lease,
        nullptr, {}, {}, stale.completion());
    EXPECT_EQ(notReady.calls + stale.calls, 0);
    harness.main.runUntilIdle();
    EXPECT_EQ(notReady.calls, 1);
    EXPECT_TRUE(notReady.failure);
    EXPECT_EQ(stale.calls, 1);
    EXPECT_EQ(exportErrorKind(stale.failure), ExportError::Kind::invalidOutputDestination);
    EXPECT_TRUE(harness.breadcrumbs.empty());
    EXPECT_FALSE(exporter.cancel());
    ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.release(other.lease); });
}

TEST(VideoExporterTests, ExportsAProjectWithHevcAndFallsBackToH264WhenHevcCannotKeepAConstantQuality)
{
    for (bool hevcAvailable : { true, false }) {
        SCOPED_TRACE(hevcAvailable ? "hevc" : "h264 through the capability seam");
        // The exported movie is a document: 0644 narrowed by the umask, as the image exports are.
        const mode_t mask = hevcAvailable ? 022 : 027;
        test::ScopedUmask umask(mask);
        ExporterHarness harness(1);
        if (!hevcAvailable)
            harness.services.pipeline.encoderProbe = [](int, int) { return VideoEncoderProbeAnswer { 0, std::vector<std::string> { "preset" } }; };
        auto exporter = VideoExporterAdapter::factory(harness.services)();
        ExportOutcome outcome;
        const auto output = harness.folder / "export.mp4";
        harness.start(*exporter, ExportFormat::mp4, Url::fileUrl(output.string()), outcome, harness.progressRecorder());
        ASSERT_TRUE(harness.main.runUntil([&] { return outcome.calls > 0; }, 120));
        harness.main.runUntilIdle();
        ASSERT_FALSE(outcome.failure);
        ASSERT_TRUE(outcome.exported);
        EXPECT_EQ(outcome.exported->outputURL, output);
        EXPECT_EQ(harness.fallbackRetries, hevcAvailable ? 0 : 1);
        EXPECT_EQ(harness.logLines("Export with codec").size(), hevcAvailable ? 0u : 1u);
        ASSERT_FALSE(harness.progress.empty());
        EXPECT_EQ(harness.progress.back(), 1);
        EXPECT_EQ(harness.breadcrumbMessages().back(), "complete");

        auto report = test::ffprobeReport(output);
        ASSERT_EQ(report["streams"].size(), 2u);
        EXPECT_EQ(report["streams"][0]["codec_name"], hevcAvailable ? "hevc" : "h264");
        EXPECT_EQ(report["streams"][0]["nb_frames"], "30");
        EXPECT_EQ(report["streams"][1]["codec_name"], "aac");
        EXPECT_EQ(harness.logLines("Export completed:").size(), 1u);
        EXPECT_EQ(std::filesystem::status(output).permissions(), std::filesystem::perms(0644 & ~mask)) << "a document under the user's umask";
    }
}

TEST(VideoExporterTests, AShareExportIsHighProfileH264In420AndTheOthersKeepHevc)
{
    struct Case {
        const char* name;
        VideoExportProfile profile;
        const char* codec;
        const char* profileName;
        const char* pixelFormat;
    };
    const std::vector<Case> cases {
        { "Share", VideoExportProfile::smallerFile, "h264", "High", "yuv420p" },
        { "Standard", VideoExportProfile::recommended, "hevc", "Main 10", "yuv420p10le" },
        { "Best", VideoExportProfile::highQuality, "hevc", "Main 10", "yuv420p10le" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ExporterHarness harness(1);
        harness.videoQualityPercent = settings(entry.profile, Size { 64, 36 }).qualityPercent;
        auto exporter = VideoExporterAdapter::factory(harness.services)();
        ExportOutcome outcome;
        const auto output = harness.folder / "export.mp4";
        harness.start(*exporter, ExportFormat::mp4, Url::fileUrl(output.string()), outcome);
        ASSERT_TRUE(harness.main.runUntil([&] { return outcome.calls > 0; }, 120));
        harness.main.runUntilIdle();
        ASSERT_FALSE(outcome.failure);
        EXPECT_EQ(harness.fallbackRetries, 0);

        auto report = test::ffprobeReport(output);
        ASSERT_EQ(report["streams"].size(), 2u);
        EXPECT_EQ(report["streams"][0]["codec_name"], entry.codec);
        EXPECT_EQ(report["streams"][0]["profile"], entry.profileName);
        EXPECT_EQ(report["streams"][0]["pix_fmt"], entry.pixelFormat);
        EXPECT_EQ(report["streams"][0]["nb_frames"], "30");
    }
}

TEST(VideoExporterTests, TheMovieIsTurnedUprightAsPlayersShowTheRecording)
{
    struct Case {
        int clockwiseDegrees;
        int width;
        int height;
        // Whether the red half of the stored picture shows at the top of the output (else at its left).
        bool redOnTop;
        bool redFirst;
    };
    const std::vector<Case> cases {
        { 0, 64, 36, false, true },
        { 90, 36, 64, true, true },
        { 270, 36, 64, true, false },
        { 180, 64, 36, false, false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.clockwiseDegrees);
        ExporterHarness harness;
        // Stored 64 × 36: red on the left half, blue on the right.
        std::filesystem::remove(harness.recording);
        test::GeneratedClip clip;
        clip.frameTimes = test::evenFrameTimes(1, 15);
        clip.lastFrameDuration = 1.0 / 15;
        clip.clockwiseRotationDegrees = entry.clockwiseDegrees;
        clip.paint = [](std::size_t, RgbaPicture& picture) {
            test::fillPicture(picture, 0, 0, 255);
            test::fillRectangle(picture, 0, 0, 32, 36, 255, 0, 0);
        };
        test::writeClip(harness.recording, clip);
        harness.services.pipeline.encoderProbe = [](int, int) { return VideoEncoderProbeAnswer { 0, std::vector<std::string> { "preset" } }; };
        VideoExporter exporter(harness.services);
        ExportOutcome outcome;
        const auto output = harness.folder / "export.mp4";
        harness.start(exporter, ExportFormat::mp4, Url::fileUrl(output.string()), outcome);
        ASSERT_TRUE(harness.main.runUntil([&] { return outcome.calls > 0; }, 120));
        ASSERT_FALSE(outcome.failure);

        auto movie = VideoFileFrameSource::open(output.string());
        RgbaPicture picture;
        movie->readPicture(0.2, picture);
        ASSERT_EQ(picture.width, entry.width);
        ASSERT_EQ(picture.height, entry.height);
        const auto colorAt = [&](int x, int y) { return picture.bytes.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4; };
        const std::uint8_t* first = entry.redOnTop ? colorAt(picture.width / 2, picture.height / 4) : colorAt(picture.width / 4, picture.height / 2);
        const std::uint8_t* second = entry.redOnTop ? colorAt(picture.width / 2, picture.height * 3 / 4) : colorAt(picture.width * 3 / 4, picture.height / 2);
        const std::uint8_t* red = entry.redFirst ? first : second;
        const std::uint8_t* blue = entry.redFirst ? second : first;
        EXPECT_GT(red[0], 200);
        EXPECT_LT(red[2], 60);
        EXPECT_GT(blue[2], 200);
        EXPECT_LT(blue[0], 60);
    }
}

TEST(VideoExporterTests, ACancelledRunNeverDeliversItsOutcome)
{
    ExporterHarness harness;
    VideoExporter exporter(harness.services);

    std::vector<std::string> outcomes;
    auto record = [&](const char* name) {
        return [&outcomes, name](std::optional<ExportedFile> file, std::exception_ptr) { outcomes.push_back(std::string(name) + (file ? " file" : " failure")); };
    };
    exporter.exportProject(harness.project, ExportPreset::automatic, ExportFormat::mp4, 1, 80, 55, 0, harness.output("first.mp4"), std::nullopt,
        nullptr, {}, {}, record("first"));
    EXPECT_TRUE(exporter.cancel());
    EXPECT_FALSE(exporter.cancel());
    exporter.exportProject(harness.project, ExportPreset::automatic, ExportFormat::mp4, 1, 80, 55, 0, harness.output("second.mp4"), std::nullopt,
        nullptr, {}, {}, record("second"));
    ASSERT_TRUE(harness.main.runUntil([&] { return !outcomes.empty(); }, 120));
    harness.main.runUntilIdle();
    EXPECT_EQ(outcomes, std::vector<std::string> { "second file" });
    EXPECT_FALSE(std::filesystem::exists(harness.folder / "first.mp4"));
    EXPECT_TRUE(std::filesystem::exists(harness.folder / "second.mp4"));
}

TEST(VideoExporterTests, ExportsAGifInOneAttemptAndDeliversItOnTheMainExecutor)
{
    ExporterHarness harness;
    VideoExporter exporter(harness.services);
    ExportOutcome outcome;
    const auto output = harness.folder / "export.gif";
    harness.start(exporter, ExportFormat::gif, Url::fileUrl(output.string()), outcome, harness.progressRecorder());
    ASSERT_TRUE(harness.main.runUntil([&] { return outcome.calls > 0; }, 120));
    harness.main.runUntilIdle();
    ASSERT_FALSE(outcome.failure);
    ASSERT_TRUE(outcome.exported);
    EXPECT_EQ(outcome.exported->outputURL, output);
    EXPECT_TRUE(std::filesystem::is_regular_file(output));
    ASSERT_FALSE(harness.progress.empty());
    EXPECT_EQ(harness.progress.back(), 1);
    EXPECT_EQ(harness.fallbackRetries, 0);
    EXPECT_EQ(harness.breadcrumbMessages(), (std::vector<std::string> { "started", "complete" }));
}

namespace {

// A recording as the recorder writes it while it records: HEVC in fragments a second apart, 320 × 180,
// a picture every 0.1 s, picture k on a grey of 20 × (k mod 10) with a white square of a quarter of
// each side at its centre.
void writeSquareRecording(const std::filesystem::path& path, double seconds)
{
    test::GeneratedMedia media { .frameCount = static_cast<int>(std::lround(seconds * 10)), .frameRate = 10 };
    media.pixelBuffer = [](int index) -> std::shared_ptr<const VideoPixelBuffer> {
        auto buffer = VideoPixelBuffer::create(bgra32PixelFormatType, 320, 180);
        const auto grey = static_cast<std::uint8_t>(20 * (index % 10));
        for (int y = 0; y < 180; ++y) {
            std::uint8_t* row = buffer->plane(0) + static_cast<std::size_t>(y) * buffer->bytesPerRow(0);
            for (int x = 0; x < 320; ++x) {
                const bool square = x >= 120 && x < 200 && y >= 68 && y < 113;
                std::fill_n(row + 4 * x, 3, square ? 255 : grey);
                row[4 * x + 3] = 255;
            }
        }
        return buffer;
    };
    test::writeFragmentedRecordingSegment(path, 320, 180, 0, media);
}

// The harness's recording replaced by the square recording of `seconds`, with a plain project of all of it.
void recordSquares(ExporterHarness& harness, double seconds)
{
    std::filesystem::remove(harness.recording);
    writeSquareRecording(harness.recording, seconds);
    harness.project = Project { Url::fileUrl(harness.recording.string()), seconds, test::NoStoredPreferences() };
    harness.project.look = ProjectLook::plain();
}

// The MP4 export of the harness's project, opened for reading.
std::unique_ptr<VideoFileFrameSource> exportedMovie(ExporterHarness& harness)
{
    harness.services.pipeline.encoderProbe = [](int, int) { return VideoEncoderProbeAnswer { 0, std::vector<std::string> { "preset" } }; };
    VideoExporter exporter(harness.services);
    ExportOutcome outcome;
    const auto output = harness.folder / "export.mp4";
    harness.start(exporter, ExportFormat::mp4, Url::fileUrl(output.string()), outcome);
    if (!harness.main.runUntil([&] { return outcome.calls > 0; }, 300))
        throw std::runtime_error("the export never ended");
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    return VideoFileFrameSource::open(output.string());
}

// The exported frame on screen at a timeline time.
QImage exportedFrame(VideoFileFrameSource& movie, double time)
{
    RgbaPicture picture;
    if (!movie.readExactPicture(time, {}, {}, picture))
        return {};
    return toImage(picture);
}

// project.preview's picture at a timeline time as the agent gets it: rendered, flattened and sent as
// JPEG.
QImage previewAsSent(const Project& project, double time)
{
    const auto rendered = AutomationPreviewFrameRenderer().renderVideoFrame(project, ExportPreset::automatic, time, 512, {});
    const auto flattened = rendered ? AutomationPreviewRenderer::flattenedPreviewImage(*rendered, 512) : std::nullopt;
    const auto jpeg = flattened ? AutomationPreviewRenderer::jpegData(*flattened) : std::nullopt;
    if (!jpeg)
        return {};
    return QImage::fromData(QByteArray::fromStdString(*jpeg), "JPEG");
}

// The mean absolute difference of two pictures' colour values, each reduced to 32 × 18 first: a JPEG
// of the same picture differs by a level or two, a picture zoomed otherwise by tens.
double meanDifference(const QImage& first, const QImage& second)
{
    const auto reduced = [](const QImage& image) {
        return image.convertToFormat(QImage::Format_RGB32).scaled(32, 18, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const QImage a = reduced(first);
    const QImage b = reduced(second);
    double total = 0;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return total / (32 * 18 * 3);
}

}

TEST(VideoExporterTests, TheExportAndTheProjectPreviewShowThePictureOnScreenAtEachTimeFromTheStartOfATrimmedClip)
{
    // The recording writes a picture every 0.1 s; a clip trimmed to start at 0.25 s starts with picture
    // 2, on screen there until 0.3 s. Each time is one of the export's frames, 1/60 s apart.
    struct Case {
        const char* name;
        double sourceStart;
        double speed;
        std::vector<std::pair<double, int>> picturesAtTimes;
    };
    const std::vector<Case> cases {
        { "untrimmed", 0, 1, { { 0, 0 }, { 0.15, 1 }, { 0.5, 5 } } },
        { "trimmed between two pictures", 0.25, 1, { { 0, 2 }, { 2 / 60.0, 2 }, { 0.1, 3 } } },
        { "trimmed and twice as fast", 0.25, 2, { { 0, 2 }, { 0.05, 3 }, { 0.2, 6 } } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ExporterHarness harness;
        recordSquares(harness, 1);
        Clip& clip = harness.project.clips.at(0);
        clip.sourceStart = entry.sourceStart;
        clip.endTime = clip.sourceEnd - clip.sourceStart;
        clip.speedMultiplier = entry.speed;
        const auto movie = exportedMovie(harness);
        for (const auto& [time, picture] : entry.picturesAtTimes) {
            SCOPED_TRACE("at " + std::to_string(time) + " s");
            const QImage exported = exportedFrame(*movie, time);
            const QImage preview = previewAsSent(harness.project, time);
            ASSERT_EQ(exported.size(), QSize(320, 180));
            ASSERT_EQ(preview.size(), QSize(320, 180));
            // Away from the square: the picture's grey, 20 levels from its neighbours'.
            EXPECT_NEAR(qGreen(exported.pixel(16, 16)), 20 * picture, 6);
            EXPECT_NEAR(qGreen(preview.pixel(16, 16)), 20 * picture, 6);
        }
    }
}

TEST(VideoExporterTests, TheProjectPreviewShowsTheZoomTheExportShowsInsideAndOutsideASpan)
{
    // A zoom span of 2× over 0.5 ... 2.5 s, as an agent adds it, over a recording with its pointer
    // moving across it; the camera has settled back by 3.5 s. Pictures 15 and 35 differ only by the
    // zoom, which covers four times as much of the picture with the square.
    struct Case {
        const char* name;
        bool styledCard;
        // How far the zoomed picture lies at least from the unzoomed one.
        double zoomedApart;
    };
    const std::vector<Case> cases {
        { "the whole frame", false, 25 },
        { "a padded card with corners, shadow and border", true, 15 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ExporterHarness harness;
        recordSquares(harness, 4);
        Project& project = harness.project;
        if (entry.styledCard) {
            project.look.canvasScale = 0.75;
            project.look.contentCornerRadius = 8;
            project.look.contentShadowEnabled = true;
            project.look.contentShadowOpacity = 0.5;
            project.look.contentShadowRadius = 10;
            project.look.contentBorderEnabled = true;
        }
        std::vector<CursorSample> samples;
        for (int index = 0; index <= 120; ++index) {
            CursorSample sample;
            sample.timestamp = index / 30.0;
            sample.x = 0.3 + 0.4 * index / 120;
            sample.y = 0.4 + 0.2 * index / 120;
            samples.push_back(sample);
        }
        project.cursorRecording = CursorRecording(30, { 320, 180 }, { 320, 180 }, std::nullopt, samples);
        ZoomSpan span;
        span.id = Uuid::random();
        span.startTime = 0.5;
        span.endTime = 2.5;
        span.zoomLevel = 2;
        span.mode = ZoomMode::automatic;
        project.zoomSpans = { span };

        const auto movie = exportedMovie(harness);
        for (const double time : { 1.5, 2.0, 3.5 }) {
            SCOPED_TRACE("at " + std::to_string(time) + " s");
            const QImage exported = exportedFrame(*movie, time);
            const QImage preview = previewAsSent(project, time);
            ASSERT_FALSE(exported.isNull());
            ASSERT_FALSE(preview.isNull());
            EXPECT_EQ(preview.size(), exported.size());
            EXPECT_LT(meanDifference(preview, exported), 2);
        }
        EXPECT_GT(meanDifference(previewAsSent(project, 1.5), previewAsSent(project, 3.5)), entry.zoomedApart);
        EXPECT_GT(meanDifference(exportedFrame(*movie, 1.5), exportedFrame(*movie, 3.5)), entry.zoomedApart);
    }
}

}

namespace videoExporterTests {

namespace {

// How much the camera magnifies an exported frame of the square recording: the width of the white
// square across the middle row, over its 80 pixels in the recording.
double squareMagnification(const QImage& frame)
{
    int white = 0;
    for (int x = 0; x < frame.width(); ++x)
        white += qGreen(frame.pixel(x, frame.height() / 2)) > 235 ? 1 : 0;
    return white / 80.0;
}

}

TEST(VideoExporterTests, AZoomSpanAfterATrimIsUnzoomedAtTheFirstFrameAndFullyZoomedAtItsOwnEdges)
{
    // A 2x span held on the square at the frame's centre, over two seconds of the timeline; the times
    // are the exported movie's own.
    struct Sample {
        double time;
        double lowest;
        double highest;
    };
    struct Case {
        const char* name;
        double trim;
        double spanStartOnTimeline;
        std::vector<Sample> samples;
    };
    const std::vector<Case> cases {
        { "trimmed by 0.5 s, the span from 0.5 s", 0.5, 0.5,
            { { 0, 0.97, 1.04 }, { 0.1, 1.05, 1.9 }, { 0.5, 1.9, 2.05 }, { 2.5, 1.9, 2.05 }, { 3.6, 0.97, 1.04 } } },
        { "trimmed by 0.5 s, the span from the first frame", 0.5, 0, { { 0, 1.9, 2.05 }, { 2, 1.9, 2.05 }, { 3.2, 0.97, 1.04 } } },
        { "untrimmed, the span from 1.5 s", 0, 1.5, { { 0, 0.97, 1.04 }, { 1.5, 1.9, 2.05 }, { 3.5, 1.9, 2.05 }, { 4.6, 0.97, 1.04 } } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ExporterHarness harness;
        recordSquares(harness, 5);
        Clip& clip = harness.project.clips.at(0);
        clip.sourceStart = entry.trim;
        clip.endTime = clip.sourceEnd - clip.sourceStart;
        ZoomSpan span;
        span.id = Uuid::random();
        span.startTime = entry.trim + entry.spanStartOnTimeline;
        span.endTime = span.startTime + 2;
        span.zoomLevel = 2;
        span.mode = ZoomMode::manual;
        span.manualCenter = Point { 0.5, 0.5 };
        harness.project.zoomSpans = { span };
        const auto movie = exportedMovie(harness);
        for (const Sample& sample : entry.samples) {
            SCOPED_TRACE("at " + std::to_string(sample.time) + " s");
            const double magnification = squareMagnification(exportedFrame(*movie, sample.time));
            EXPECT_GE(magnification, sample.lowest);
            EXPECT_LE(magnification, sample.highest);
        }
    }
}

}
