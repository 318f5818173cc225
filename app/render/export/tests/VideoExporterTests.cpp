#include "app/render/export/VideoExporter.h"

#include "app/model/project/Project.h"
#include "app/render/export/WriterPipelineError.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "app/render/tests/RenderTestSupport.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"
#include "platform/media/VideoFileFrameSource.h"
#include "platform/media/tests/FfprobeReport.h"
#include "platform/media/tests/GeneratedClip.h"
#include "platform/media/tests/MediaWriterDriver.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrovane;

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

TEST(VideoExporterTests, PlansAreConstantQualityHevcOrAverageBitRateH264)
{
    const Size size { 1920, 1080 };
    auto hevc = VideoExporter::compressionPlan(ExportFailurePolicy::encodeAttemptCandidates[0], size, 80);
    EXPECT_EQ(hevc.encoderQuality, ExportEncoding::mp4ConstantQualityEncoderQuality(80));
    EXPECT_EQ(hevc.profileLevel, "HEVC_Main10_AutoLevel");
    auto h264 = VideoExporter::compressionPlan(ExportFailurePolicy::encodeAttemptCandidates[1], size, 80);
    EXPECT_FALSE(h264.encoderQuality);
    EXPECT_EQ(h264.targetBitrate, ExportEncoding::mp4CodecAdjustedBitrate(ExportEncoding::VideoCodec::h264, 1920.0 * 1080, 80));
    EXPECT_EQ(h264.profileLevel, "H264_High_AutoLevel");
    for (const auto& plan : { hevc, h264 }) {
        EXPECT_EQ(plan.expectedFrameRate, 60);
        EXPECT_FALSE(plan.allowFrameReordering);
    }
}

namespace {

// A half-second recording of `audioTracks` tone tracks and a plain project of it, exported on one
// worker (a second run starts only after the first has ended) with a main executor the test drives.
struct ExporterHarness {
    explicit ExporterHarness(int audioTracks)
    {
        test::isolatedRecoveryLease();
        test::writeRecordingSegment(recording, 64, 36, audioTracks, { .frameCount = 30 });
        project.look = ProjectLook::plain();
        services.pipeline.finishTimers = &main;
    }

    test::TemporaryDirectory folder;
    std::filesystem::path recording = folder / "recording.mov";
    Project project { Url::fileUrl(recording.string()), 0.5, test::NoStoredPreferences() };
    SystemClock clock;
    MainExecutor main { clock };
    WorkerPool pool { 1 };
    VideoExporter::Services services { &main, &pool, &clock, {} };
};

// What a run delivered, filled in by its completion.
struct ExportOutcome {
    bool done = false;
    std::optional<ExportedFile> exported;
    std::exception_ptr failure;

    VideoExporter::Completion completion()
    {
        return [this](std::optional<ExportedFile> file, std::exception_ptr error) {
            exported = std::move(file);
            failure = error;
            done = true;
        };
    }
};

}

TEST(VideoExporterTests, ExportsAProjectAndFallsBackToH264WhenHevcCannotKeepAConstantQuality)
{
    ExporterHarness harness(1);
    auto& [folder, recording, project, clock, main, pool, services] = harness;
    services.pipeline.encoderProbe = [](int, int) { return VideoEncoderProbeAnswer { 0, std::vector<std::string> { "preset" } }; };
    VideoExporter exporter(services);

    std::vector<LogRecord> logs;
    ScopedLogCapture capture { [&](const LogRecord& record) { logs.push_back(record); } };
    std::vector<double> progress;
    std::vector<ExportEncodeAttempt> fallbacks;
    ExportOutcome outcome;
    const auto output = folder / "export.mp4";
    exporter.exportProject(project, 80, Url::fileUrl(output.string()), std::nullopt, [&](double value) { progress.push_back(value); },
        [&](const ExportEncodeAttempt& next) { fallbacks.push_back(next); }, outcome.completion());
    ASSERT_TRUE(main.runUntil([&] { return outcome.done; }, 120));
    ASSERT_FALSE(outcome.failure);
    ASSERT_TRUE(outcome.exported);
    EXPECT_EQ(outcome.exported->outputURL, output);
    EXPECT_EQ(fallbacks, std::vector<ExportEncodeAttempt> { ExportFailurePolicy::encodeAttemptCandidates[1] });
    bool retryLogged = false;
    for (const auto& record : logs)
        retryLogged |= record.message == "Export with codec hevc rateControl constantQuality failed, retrying with h264 averageBitrate";
    EXPECT_TRUE(retryLogged);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1);

    auto report = test::ffprobeReport(output);
    ASSERT_EQ(report["streams"].size(), 2u);
    EXPECT_EQ(report["streams"][0]["codec_name"], "h264");
    EXPECT_EQ(report["streams"][0]["nb_frames"], "30");
    EXPECT_EQ(report["streams"][1]["codec_name"], "aac");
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
        ExporterHarness harness(0);
        auto& [folder, recording, project, clock, main, pool, services] = harness;
        // Stored 64 × 36: red on the left half, blue on the right.
        std::filesystem::remove(recording);
        test::GeneratedClip clip;
        clip.frameTimes = test::evenFrameTimes(1, 15);
        clip.lastFrameDuration = 1.0 / 15;
        clip.clockwiseRotationDegrees = entry.clockwiseDegrees;
        clip.paint = [](std::size_t, RgbaPicture& picture) {
            test::fillPicture(picture, 0, 0, 255);
            test::fillRectangle(picture, 0, 0, 32, 36, 255, 0, 0);
        };
        test::writeClip(recording, clip);
        services.pipeline.encoderProbe = [](int, int) { return VideoEncoderProbeAnswer { 0, std::vector<std::string> { "preset" } }; };
        VideoExporter exporter(services);
        ExportOutcome outcome;
        const auto output = folder / "export.mp4";
        exporter.exportProject(project, 80, Url::fileUrl(output.string()), std::nullopt, [](double) {}, [](const ExportEncodeAttempt&) {},
            outcome.completion());
        ASSERT_TRUE(main.runUntil([&] { return outcome.done; }, 120));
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
    ExporterHarness harness(0);
    auto& [folder, recording, project, clock, main, pool, services] = harness;
    VideoExporter exporter(services);

    std::vector<std::string> outcomes;
    auto record = [&](const char* name) {
        return [&outcomes, name](std::optional<ExportedFile> file, std::exception_ptr) { outcomes.push_back(std::string(name) + (file ? " file" : " failure")); };
    };
    exporter.exportProject(project, 80, Url::fileUrl((folder / "first.mp4").string()), std::nullopt, {}, {}, record("first"));
    EXPECT_TRUE(exporter.cancel());
    EXPECT_FALSE(exporter.cancel());
    exporter.exportProject(project, 80, Url::fileUrl((folder / "second.mp4").string()), std::nullopt, {}, {}, record("second"));
    ASSERT_TRUE(main.runUntil([&] { return !outcomes.empty(); }, 120));
    main.runUntilIdle();
    EXPECT_EQ(outcomes, std::vector<std::string> { "second file" });
    EXPECT_FALSE(std::filesystem::exists(folder / "first.mp4"));
    EXPECT_TRUE(std::filesystem::exists(folder / "second.mp4"));
}

TEST(VideoExporterTests, ExportsAGifInOneAttemptAndDeliversItOnTheMainExecutor)
{
    ExporterHarness harness(0);
    auto& [folder, recording, project, clock, main, pool, services] = harness;
    VideoExporter exporter(services);
    std::vector<double> progress;
    ExportOutcome outcome;
    const auto output = folder / "export.gif";
    exporter.exportGIF(project, { ExportPreset::automatic, 1, 0, 0 }, Url::fileUrl(output.string()), std::nullopt,
        [&](double value) { progress.push_back(value); }, outcome.completion());
    ASSERT_TRUE(main.runUntil([&] { return outcome.done; }, 120));
    ASSERT_FALSE(outcome.failure);
    ASSERT_TRUE(outcome.exported);
    EXPECT_EQ(outcome.exported->outputURL, output);
    EXPECT_TRUE(std::filesystem::is_regular_file(output));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1);
}
