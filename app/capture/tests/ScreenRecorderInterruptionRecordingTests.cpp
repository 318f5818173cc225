#include "app/capture/SampleBufferWriter.h"
#include "app/capture/tests/ScreenRecorderFixture.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/X11CaptureStream.h"
#include "platform/error/ErrorDescription.h"
#include "platform/media/tests/FfprobeReport.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// The X11 stream of a display, which the test can make report that the system stopped it.
class SystemStoppableStream final : public CaptureStream {
public:
    SystemStoppableStream(const CaptureContentFilter& filter, const CaptureStreamConfiguration& configuration, StopHandler handler)
        : m_inner(std::make_shared<X11CaptureStream>(filter, configuration, handler))
        , m_handler(std::move(handler))
    {
    }
    void addStreamOutput(CaptureOutputType type, Output output, SerialQueue& queue) override { m_inner->addStreamOutput(type, std::move(output), queue); }
    void startCapture(Completion completion) override { m_inner->startCapture(std::move(completion)); }
    void stopCapture(Completion completion) override { m_inner->stopCapture(std::move(completion)); }

    // What the capture layer reports when the display it captured was reconfigured.
    void reportSystemStop() { m_handler(CaptureStreamError(CaptureStreamError::captureDomain, CaptureStreamError::systemStopped, "reconfigured")); }

private:
    std::shared_ptr<CaptureStream> m_inner;
    StopHandler m_handler;
};

std::size_t streamCount(const nlohmann::json& report, const std::string& type)
{
    std::size_t count = 0;
    for (const auto& stream : report.value("streams", nlohmann::json::array()))
        count += stream.value("codec_type", "") == type;
    return count;
}

class ScreenRecorderInterruptionRecordingTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [started, failure] : { std::pair { screen.started(), screen.failure() }, { sound.started(), sound.failure() } }) {
            if (started)
                continue;
            if (runningInCI())
                FAIL() << failure;
            GTEST_SKIP() << failure;
        }
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        auto services = fixture.services();
        services.makeCaptureStream = [this](const CaptureContentFilter& filter, const CaptureStreamConfiguration& configuration,
                                         CaptureStream::StopHandler handler) {
            auto stream = std::make_shared<SystemStoppableStream>(filter, configuration, std::move(handler));
            streams.push_back(stream);
            return stream;
        };
        recorder = ScreenRecorder::make(std::move(services));
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }

    // The first display the recorder lists, with system audio.
    void startRecording()
    {
        recorder->capturesSystemAudio.set(true);
        std::optional<ScreenRecorder::DisplayID> displayID;
        bool listed = false;
        recorder->getAvailableDisplays([&](auto found, std::exception_ptr) {
            if (found && !found->empty())
                displayID = found->front().id;
            listed = true;
        });
        ASSERT_TRUE(fixture.mainExecutor.runUntil([&] { return listed; }, 30));
        ASSERT_TRUE(displayID);
        bool started = false;
        std::exception_ptr error;
        recorder->startRecordingDisplay(*displayID, std::nullopt, std::nullopt, [&](std::exception_ptr startError) {
            error = startError;
            started = true;
        });
        ASSERT_TRUE(fixture.mainExecutor.runUntil([&] { return started; }, 30));
        ASSERT_FALSE(error) << errorDescription(error);
        ASSERT_TRUE(recorder->recordingStateStore().activeRecordingCapturesSystemAudio);
    }

    // The recorder's timers wait on its clock; the stream, the sound server and the encoder answer in
    // real time. Both move on together until `done`.
    void driveUntil(const std::function<bool()>& done)
    {
        for (int step = 0; step < 6000 && !done(); ++step) {
            fixture.mainExecutor.runUntil(done, 0.01);
            fixture.keepUpWithRealHostTime();
        }
        ASSERT_TRUE(done());
    }
    // About `seconds` of capture while the pointer moves over the screen.
    void capture(double seconds)
    {
        const auto steps = static_cast<int>(seconds / 0.05);
        for (int step = 0; step < steps; ++step) {
            XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 20 + step * 7 % 280, 30 + step * 5 % 200);
            XSync(display, False);
            fixture.mainExecutor.runUntil([] { return false; }, 0.05);
            fixture.keepUpWithRealHostTime();
        }
    }
    void expectAnswered(void (ScreenRecorder::*operation)(ScreenRecorder::SegmentOperationCompletion))
    {
        bool done = false;
        std::exception_ptr error;
        (recorder.get()->*operation)([&](std::exception_ptr answer) {
            error = answer;
            done = true;
        });
        driveUntil([&] { return done; });
        EXPECT_FALSE(error) << errorDescription(error);
    }
    std::filesystem::path stop()
    {
        bool done = false;
        std::optional<std::filesystem::path> url;
        std::exception_ptr error;
        recorder->stopRecording(RecordingTerminationReason::userRequested(), std::nullopt,
            [&](std::optional<std::filesystem::path> stopped, std::exception_ptr stopError) {
                url = std::move(stopped);
                error = stopError;
                done = true;
            });
        driveUntil([&] { return done; });
        EXPECT_FALSE(error) << errorDescription(error);
        return url.value_or(std::filesystem::path());
    }
    // The merged movie has video and sound, and the joined sidecar lies beside it alone.
    nlohmann::json expectMergedMovie(const std::filesystem::path& url, const std::vector<std::filesystem::path>& segments)
    {
        EXPECT_EQ(url.filename().string().rfind("Recording_Merged_", 0), 0u) << url;
        const auto report = ffprobeReport(url);
        EXPECT_EQ(streamCount(report, "video"), 1u) << report.dump();
        EXPECT_EQ(streamCount(report, "audio"), 1u) << report.dump();
        EXPECT_TRUE(std::filesystem::exists(sidecarURL(url)));
        EXPECT_TRUE(RecordingInputSidecar::decode(readFile(sidecarURL(url))));
        for (const auto& segment : segments) {
            EXPECT_FALSE(std::filesystem::exists(segment));
            EXPECT_FALSE(std::filesystem::exists(sidecarURL(segment)));
        }
        return report;
    }
    void release(const std::filesystem::path& url)
    {
        recorder->acknowledgeCompletedRecordingHandoff(url);
        std::filesystem::remove(url);
        std::filesystem::remove(sidecarURL(url));
    }

    PrivateXServer screen { "320x240x24" };
    PrivateSoundServer sound;
    Display* display = nullptr;
    ScreenRecorderFixture fixture { ScreenRecorderFixture::realHostTime() };
    // Held weakly: a stream must go before the output queue that the recorder releases after it.
    std::vector<std::weak_ptr<SystemStoppableStream>> streams;
    std::shared_ptr<ScreenRecorder> recorder;
};

}

TEST_F(ScreenRecorderInterruptionRecordingTests, APausedAndResumedRecordingBecomesOneMovieWithoutThePause)
{
    ASSERT_NO_FATAL_FAILURE(startRecording());
    capture(1);
    expectAnswered(&ScreenRecorder::pauseRecording);
    ASSERT_TRUE(recorder->isPaused.get());
    // A long pause, which the movie must not hold.
    capture(3);
    expectAnswered(&ScreenRecorder::resumeRecording);
    ASSERT_FALSE(recorder->isPaused.get());
    capture(1);
    const auto segments = recorder->recordingOutputSession().segmentURLs;
    ASSERT_EQ(segments.size(), 2u);
    const double recorded = recorder->currentRecordingDuration(fixture.clock.wallNow());

    const auto url = stop();
    ASSERT_FALSE(url.empty());
    const auto report = expectMergedMovie(url, segments);
    const double movie = std::stod(report.at("format").at("duration").get<std::string>());
    double segmentSum = 0;
    for (const auto& timing : recorder->cursorVideoSegments())
        segmentSum += timing.durationSeconds;
    EXPECT_NEAR(movie, segmentSum, 0.3) << "the movie is its two segments end to end";
    EXPECT_LT(movie, recorded + 1.5) << "the three seconds of pause are not in the movie";
    ASSERT_TRUE(recorder->lastCursorRecording.get());
    for (const auto& sample : recorder->lastCursorRecording.get()->samples()) {
        EXPECT_GE(sample.timestamp, 0);
        EXPECT_LE(sample.timestamp, movie + 0.05);
    }
    release(url);
}

TEST_F(ScreenRecorderInterruptionRecordingTests, AStreamTheSystemStopsGoesOnInASecondSegmentThatTheStopMerges)
{
    ASSERT_NO_FATAL_FAILURE(startRecording());
    capture(1);
    const auto first = recorder->recordingOutputSession().segmentURLs.at(0);
    {
        const auto stopped = streams.front().lock();
        ASSERT_TRUE(stopped);
        stopped->reportSystemStop();
    }
    driveUntil([&] {
        return recorder->lifecycle().current == ScreenRecordingLifecycle::Phase::live(std::nullopt) && streams.size() == 2
            && recorder->recordingOutputSession().stream;
    });
    EXPECT_EQ(recorder->recordingStateStore().streamReconnectCount, 1);
    const auto segments = recorder->recordingOutputSession().segmentURLs;
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0], first);
    EXPECT_TRUE(SampleBufferWriter::loadOutputVideoMetadata(first)) << "the first segment was finished";
    capture(1);

    const auto url = stop();
    ASSERT_FALSE(url.empty());
    const auto report = expectMergedMovie(url, segments);
    EXPECT_GT(std::stod(report.at("format").at("duration").get<std::string>()), 0);
    release(url);
}
