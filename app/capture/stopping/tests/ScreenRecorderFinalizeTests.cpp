#include "app/capture/session/stopping/RecordingFinalizeLimits.h"
#include "app/capture/tests/support/LiveSegmentFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane::test::screenRecorderFinalizeTests {
namespace {

TEST(ScreenRecorderFinalizeTests, AConfirmedStopFinishesTheWriterAndItsTimingIsKept)
{
    LiveSegmentFixture fixture;
    fixture.captureFrames();
    const auto stream = fixture.recorder->recordingOutputSession().stream;
    const auto result = fixture.finalize(stream);
    ASSERT_FALSE(result.error) << result.error->what();
    EXPECT_EQ(fixture.streams.made.back()->stopCount, 1);
    EXPECT_EQ(fixture.writer()->state().kind, WriterKind::finished);
    EXPECT_FALSE(fixture.recorder->recordingOutputSession().didRecordPartialFailure);
    // A stream that confirmed stays referenced until the caller lets it go.
    EXPECT_EQ(fixture.recorder->recordingOutputSession().stream, stream);
    const auto metadata = SampleBufferWriter::loadOutputVideoMetadata(fixture.writer()->outputURL());
    ASSERT_TRUE(metadata);

    fixture.recorder->appendCursorVideoSegmentTiming(fixture.writer(), "Stop");
    const auto& timings = fixture.recorder->recordingOutputSession().segmentTimings;
    ASSERT_EQ(timings.size(), 1u);
    EXPECT_EQ(timings[0].url, Url::fileUrl(fixture.writer()->outputURL().string()));
    ASSERT_TRUE(timings[0].timing);
    const auto infos = fixture.lines(LogLevel::info);
    const auto framesText = " frames=" + std::to_string(timings[0].timing->frameTimings.size()) + " expected≈"
        + std::to_string(RecordingFinalizeLimits::expectedFrameCount(timings[0].timing->durationSeconds)) + " ";
    EXPECT_TRUE(std::any_of(infos.begin(), infos.end(), [&](const std::string& info) {
        return info.starts_with("Stop cursor/video segment timing: first=") && info.find(framesText) != std::string::npos;
    })) << framesText;
    const auto& line = *std::find_if(fixture.logLines.rbegin(), fixture.logLines.rend(),
        [](const LogRecord& record) { return record.message.find("cursor/video segment timing") != std::string::npos; });
    const auto field = [&](const std::string& name) {
        for (const auto& [key, value] : line.fields) {
            if (key == name)
                return value;
        }
        return std::string();
    };
    EXPECT_EQ(field("context"), "Stop");
    EXPECT_EQ(field("expected"), std::to_string(RecordingFinalizeLimits::expectedFrameCount(timings[0].timing->durationSeconds)));
    EXPECT_EQ(field("frames"), std::to_string(timings[0].timing->frameTimings.size()));
    // Frames lost on the way are told, never left out.
    const auto metrics = fixture.writer()->metricsSnapshot();
    EXPECT_EQ(field("dropped"), std::to_string(metrics.droppedFrames));
    EXPECT_EQ(field("skipped"), std::to_string(metrics.captureSkippedFrames));
}

TEST(ScreenRecorderFinalizeTests, AStreamThatNeverConfirmsIsGivenUpAndTheWriterStillFinishes)
{
    LiveSegmentFixture fixture([](ScriptedCaptureStream& stream) { stream.holdStop = true; });
    fixture.captureFrames();
    const auto stream = fixture.recorder->recordingOutputSession().stream;
    const auto result = fixture.finalize(stream, 0);
    ASSERT_FALSE(result.error) << result.error->what();
    EXPECT_EQ(fixture.writer()->state().kind, WriterKind::finished);
    EXPECT_TRUE(fixture.writer()->metricsSnapshot().stopCaptureTimedOut);
    EXPECT_FALSE(fixture.recorder->recordingOutputSession().stream);
    const auto* data = fixture.breadcrumb("recording.finalize: stopCapture hard timeout");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->at("context"), "Stop");
    EXPECT_EQ(data->at("stopCaptureTimedOut"), true);
    EXPECT_TRUE(fixture.hasHandledMessage("Recording stopCapture hard timeout", CrashReportLevel::warning));
    EXPECT_TRUE(SampleBufferWriter::loadOutputVideoMetadata(fixture.writer()->outputURL()));
}

TEST(ScreenRecorderFinalizeTests, AStopErrorStillYieldsAFinishedSegmentWithThePartialFailureNotice)
{
    LiveSegmentFixture fixture([](ScriptedCaptureStream& stream) {
        stream.stopError = std::make_exception_ptr(CaptureStreamError(CaptureStreamError::captureDomain, CaptureStreamError::invalidParameter, "no stop"));
    });
    fixture.captureFrames();
    const auto result = fixture.finalize(fixture.recorder->recordingOutputSession().stream);
    ASSERT_FALSE(result.error) << result.error->what();
    EXPECT_EQ(fixture.writer()->state().kind, WriterKind::finished) << "no writer is left open";
    const auto metadata = SampleBufferWriter::loadOutputVideoMetadata(fixture.writer()->outputURL());
    ASSERT_TRUE(metadata) << "the segment is a playable movie";
    EXPECT_TRUE(fixture.recorder->recordingOutputSession().didRecordPartialFailure);
    const auto* data = fixture.breadcrumb("recording.finalize: stopCapture failed");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->at("context"), "Stop");
    EXPECT_EQ(data->at("code"), CaptureStreamError::invalidParameter);
    EXPECT_TRUE(fixture.hasHandledMessage("Recording stopCapture failed", CrashReportLevel::warning));
    EXPECT_TRUE(fixture.recorder->consumeRecordingCompletionNoticeMessage(std::nullopt).has_value());
}

TEST(ScreenRecorderFinalizeTests, AFailingFinishIsReportedAndPassedOn)
{
    LiveSegmentFixture fixture;
    // The next segment's writer cannot finish its file.
    fixture.failFinish = true;
    fixture.recorder->recordingOutputSession().stream.reset();
    const auto next = fixture.startSegment(smallDisplayFilter());
    ASSERT_FALSE(next.error) << next.errorText();
    const auto result = fixture.finalize(fixture.recorder->recordingOutputSession().stream);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(fixture.writer()->state().kind, WriterKind::failed);
    const auto* data = fixture.breadcrumb("recording.finalize: failed detail");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->at("context"), "Stop");
    EXPECT_TRUE(fixture.hasHandledMessage("Recording finalize failed", CrashReportLevel::error));
    EXPECT_FALSE(fixture.recorder->recordingOutputSession().didRecordPartialFailure);

    // A writer that took no frame reports no timing: the segment keeps no entry.
    fixture.recorder->appendCursorVideoSegmentTiming(fixture.writer(), "Pause");
    EXPECT_TRUE(fixture.recorder->recordingOutputSession().segmentTimings.empty());
    const auto errors = fixture.lines(LogLevel::error);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Pause missing cursor/video segment timing"), errors.end());
}

TEST(ScreenRecorderFinalizeTests, WithoutAStreamTheWriterIsFinishedAndWithNeitherNothingHappens)
{
    LiveSegmentFixture fixture;
    fixture.captureFrames();
    const auto result = fixture.finalize(nullptr);
    ASSERT_FALSE(result.error);
    EXPECT_EQ(fixture.streams.made.back()->stopCount, 0);
    EXPECT_EQ(fixture.writer()->state().kind, WriterKind::finished);

    fixture.recorder->recordingOutputSession().sampleBufferWriter.reset();
    const auto nothing = fixture.finalize(nullptr);
    EXPECT_FALSE(nothing.error);
    fixture.recorder->appendCursorVideoSegmentTiming(nullptr, "Stop");
    EXPECT_TRUE(fixture.recorder->recordingOutputSession().segmentTimings.empty());
}

}
}
