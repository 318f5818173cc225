#include "app/capture/tests/support/LiveSegmentFixture.h"

#include "app/capture/duration/RecordingDurationClock.h"
#include "app/capture/session/handoff/RecordingRescueContext.h"

#include <gtest/gtest.h>

namespace kestrovane::test::screenRecorderStopTests {
namespace {

using Kind = ScreenRecordingLifecycle::Phase::Kind;
using Event = ScreenRecordingLifecycle::Event;

struct Stopped {
    bool done = false;
    std::optional<std::filesystem::path> url;
    std::exception_ptr error;

    std::string errorText() const { return error ? errorDescription(error) : std::string(); }
};

struct StopFixture : LiveSegmentFixture {
    using LiveSegmentFixture::LiveSegmentFixture;

    void requestStop(Stopped& stopped)
    {
        recorder->stopRecording(RecordingTerminationReason::userRequested(), std::nullopt,
            [&stopped](std::optional<std::filesystem::path> url, std::exception_ptr error) {
                stopped = { true, std::move(url), std::move(error) };
            });
    }
    Stopped stop()
    {
        Stopped stopped;
        requestStop(stopped);
        driveUntil(stopped.done);
        return stopped;
    }
    // Closes the current segment as a pause does, then starts the next one with its own frames.
    void recordNextSegment()
    {
        auto result = finalize(recorder->recordingOutputSession().stream);
        ASSERT_FALSE(result.error);
        recorder->appendCursorVideoSegmentTiming(writer(), "Pause");
        recorder->recordingOutputSession().stream.reset();
        const auto next = startSegment(smallDisplayFilter());
        ASSERT_FALSE(next.error) << next.errorText();
        captureFrames();
    }
};

TEST(ScreenRecorderStopTests, StoppingWithoutARecordingOrTwiceIsRefused)
{
    StopFixture fixture;
    fixture.captureFrames();
    fixture.clock.advance(1);
    Stopped first;
    fixture.requestStop(first);
    Stopped second;
    fixture.requestStop(second);
    ASSERT_TRUE(second.done);
    EXPECT_EQ(second.errorText(), "Not currently recording");
    EXPECT_TRUE(fixture.hasBreadcrumb("recording: duplicate stop ignored"));
    fixture.driveUntil(first.done);
    ASSERT_FALSE(first.error) << first.errorText();

    const auto breadcrumbsBefore = fixture.breadcrumbs.size();
    const auto third = fixture.stop();
    EXPECT_EQ(third.errorText(), "Not currently recording");
    EXPECT_EQ(fixture.breadcrumbs.size(), breadcrumbsBefore) << "a stop without a recording leaves no trace";
}

TEST(ScreenRecorderStopTests, ASingleSegmentIsValidatedAndHandedOver)
{
    StopFixture fixture;
    fixture.captureFrames();
    fixture.clock.advance(1);
    const auto segment = fixture.recorder->recordingOutputSession().segmentURLs.at(0);
    const auto stopped = fixture.stop();
    ASSERT_FALSE(stopped.error) << stopped.errorText();
    ASSERT_EQ(stopped.url, segment);
    const auto& recorder = *fixture.recorder;
    EXPECT_FALSE(recorder.isRecording.get());
    EXPECT_FALSE(recorder.isFinalizingStop.get());
    EXPECT_EQ(recorder.lifecycle().current.kind, Kind::idle);
    EXPECT_EQ(recorder.recordingDuration.get(), 0);
    EXPECT_GE(recorder.recordingOutputSession().accumulatedWallClock, 1);
    EXPECT_FALSE(recorder.recordingOutputSession().stream);
    EXPECT_FALSE(recorder.recordingOutputSession().sampleBufferWriter);
    EXPECT_FALSE(recorder.duration().isDurationTimerRunning());
    EXPECT_TRUE(recorder.lastKeystrokeRecording.get());
    EXPECT_EQ(fixture.keystrokeTracker->finishCount, 1);
    EXPECT_TRUE(recorder.hasCompletedRecordingAwaitingOwnership());
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(recorder), RecordingURLs { segment });
    EXPECT_TRUE(SampleBufferWriter::loadOutputVideoMetadata(segment));
    EXPECT_TRUE(fixture.hasBreadcrumb("recording: stop requested"));
    EXPECT_EQ(fixture.breadcrumbs.back().first, "recording: stopped");
    EXPECT_EQ(fixture.breadcrumbs.back().second.at("segments"), 1);
    const auto infos = fixture.lines(LogLevel::info);
    const auto size = std::to_string(std::filesystem::file_size(segment));
    EXPECT_TRUE(std::any_of(infos.begin(), infos.end(), [&](const std::string& info) {
        return info.starts_with("Recording stopped (single segment) in ") && info.ends_with("s. File: <private> size=" + size);
    }));

    fixture.recorder->acknowledgeCompletedRecordingHandoff(segment);
    EXPECT_TRUE(ScreenRecorderFixture::journaledURLs(recorder).empty());
    EXPECT_TRUE(std::filesystem::exists(segment));
    std::filesystem::remove(segment);
}

TEST(ScreenRecorderStopTests, ARecordingWhoseStreamAlreadyEndedIsStillFinishedAndSaved)
{
    StopFixture fixture;
    fixture.captureFrames();
    fixture.clock.advance(1);
    // The stream ended on its own and was let go before the stop.
    const auto stream = fixture.streams.made.back();
    fixture.recorder->recordingOutputSession().stream.reset();
    const auto writer = fixture.writer();
    const auto stopped = fixture.stop();
    ASSERT_FALSE(stopped.error) << stopped.errorText();
    EXPECT_EQ(stream->stopCount, 0);
    EXPECT_EQ(writer->state().kind, WriterKind::finished);
    ASSERT_TRUE(stopped.url);
    EXPECT_TRUE(SampleBufferWriter::loadOutputVideoMetadata(*stopped.url));
    fixture.recorder->acknowledgeCompletedRecordingHandoff(*stopped.url);
    std::filesystem::remove(*stopped.url);
}

TEST(ScreenRecorderStopTests, ARecordingShortByBothMeasuresIsRemoved)
{
    StopFixture fixture;
    const auto segment = fixture.recorder->recordingOutputSession().segmentURLs.at(0);
    fixture.clock.advance(0.2);
    const auto stopped = fixture.stop();
    EXPECT_EQ(stopped.errorText(), "Recording too short");
    EXPECT_FALSE(std::filesystem::exists(segment));
    EXPECT_TRUE(ScreenRecorderFixture::journaledURLs(*fixture.recorder).empty());
    EXPECT_FALSE(fixture.recorder->lastKeystrokeRecording.get());
    EXPECT_EQ(fixture.recorder->lifecycle().current.kind, Kind::idle);
}

TEST(ScreenRecorderStopTests, OneSegmentWhoseWriterFailsIsRescued)
{
    StopFixture fixture;
    fixture.failFinish = true;
    fixture.recorder->recordingOutputSession().stream.reset();
    const auto first = fixture.recorder->recordingOutputSession().segmentURLs.at(0);
    fixture.recorder->cleanupRecordingFiles();
    ASSERT_FALSE(std::filesystem::exists(first));
    // The only segment of this recording cannot be finished.
    const auto next = fixture.startSegment(smallDisplayFilter());
    ASSERT_FALSE(next.error) << next.errorText();
    fixture.clock.advance(1);
    const auto stopped = fixture.stop();
    EXPECT_EQ(stopped.errorText(), "The recording couldn’t be finalized");
    const auto& session = fixture.recorder->recordingOutputSession();
    ASSERT_TRUE(session.latestRescueNotice);
    EXPECT_EQ(session.latestRescueNotice->manifest.context, RecordingRescueContext::stopFinalizeFailed);
    EXPECT_FALSE(std::filesystem::exists(*next.url));
    EXPECT_TRUE(session.segmentURLs.empty());
    EXPECT_TRUE(ScreenRecorderFixture::journaledURLs(*fixture.recorder).empty());
    EXPECT_EQ(fixture.recorder->lifecycle().current.kind, Kind::idle);
}

TEST(ScreenRecorderStopTests, AStopDuringAPauseFinalizationWaitsByTimerForTheLease)
{
    StopFixture fixture;
    fixture.captureFrames();
    fixture.clock.advance(1);
    ASSERT_TRUE(fixture.recorder->transitionLifecycle(Event::acquireLease(SegmentLease::pausing)));
    ASSERT_TRUE(fixture.recorder->transitionLifecycle(Event::acquireLease(SegmentLease::pauseFinalizing)));
    Stopped stopped;
    fixture.requestStop(stopped);
    for (int step = 0; step < 20; ++step) {
        fixture.clock.advance(0.05);
        fixture.mainExecutor.runUntilIdle();
    }
    EXPECT_FALSE(stopped.done);
    EXPECT_EQ(fixture.streams.made.back()->stopCount, 0) << "nothing is finalized while the pause holds its lease";
    // The pause ends with a new writer current: the stop finalizes that one.
    const auto replaced = fixture.writer();
    ASSERT_TRUE(fixture.recorder->transitionLifecycle(Event::releaseLease(SegmentLease::pauseFinalizing)));
    fixture.driveUntil(stopped.done);
    ASSERT_FALSE(stopped.error) << stopped.errorText();
    EXPECT_EQ(replaced->state().kind, WriterKind::finished);
    std::filesystem::remove(*stopped.url);
}

TEST(ScreenRecorderStopTests, SeveralSegmentsAreMergedAndTheirFilesRemoved)
{
    StopFixture fixture;
    fixture.captureFrames();
    fixture.recordNextSegment();
    fixture.clock.advance(1);
    const auto segments = fixture.recorder->recordingOutputSession().segmentURLs;
    ASSERT_EQ(segments.size(), 2u);
    const auto stopped = fixture.stop();
    ASSERT_FALSE(stopped.error) << stopped.errorText();
    ASSERT_TRUE(stopped.url);
    EXPECT_EQ(stopped.url->filename().string().rfind("Recording_Merged_", 0), 0u);
    EXPECT_TRUE(SampleBufferWriter::loadOutputVideoMetadata(*stopped.url));
    for (const auto& segment : segments) {
        EXPECT_FALSE(std::filesystem::exists(segment));
        EXPECT_EQ(Holds::ownerCount(segment), 0);
    }
    EXPECT_TRUE(fixture.recorder->recordingOutputSession().segmentURLs.empty());
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*fixture.recorder), RecordingURLs { *stopped.url });
    EXPECT_EQ(fixture.breadcrumbs.back().second.at("segments"), 2);
    fixture.recorder->acknowledgeCompletedRecordingHandoff(*stopped.url);
    std::filesystem::remove(*stopped.url);
}

TEST(ScreenRecorderStopTests, ALastWriterThatFailsIsSalvagedAndTheRestMerged)
{
    StopFixture fixture;
    int cuts = 0;
    fixture.recorder->onRecordedTimelineCut = [&](const RecordingTimelineCut& cut) {
        ++cuts;
        EXPECT_TRUE(cut.endsWithDroppedSegment);
    };
    fixture.captureFrames();
    fixture.recordNextSegment();
    fixture.failFinish = true;
    fixture.recordNextSegment();
    fixture.clock.advance(1);
    const auto segments = fixture.recorder->recordingOutputSession().segmentURLs;
    ASSERT_EQ(segments.size(), 3u);
    const auto stopped = fixture.stop();
    ASSERT_FALSE(stopped.error) << stopped.errorText();
    EXPECT_EQ(cuts, 1);
    const auto& session = fixture.recorder->recordingOutputSession();
    ASSERT_TRUE(session.salvagedSegmentRescueNotice);
    EXPECT_EQ(session.salvagedSegmentRescueNotice->manifest.context, RecordingRescueContext::stopDamagedSegment);
    EXPECT_TRUE(std::filesystem::exists(session.salvagedSegmentRescueNotice->directoryURL / segments[2].filename()));
    EXPECT_EQ(session.segmentLossNotice, "The end of the recording may be missing. The damaged part was saved in "
            + session.salvagedSegmentRescueNotice->directoryURL.string() + ".");
    EXPECT_TRUE(SampleBufferWriter::loadOutputVideoMetadata(*stopped.url));
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*fixture.recorder), RecordingURLs { *stopped.url });
    fixture.recorder->acknowledgeCompletedRecordingHandoff(*stopped.url);
    std::filesystem::remove(*stopped.url);
}

TEST(ScreenRecorderStopTests, TheQuitPathStopsThroughTheSameRoad)
{
    StopFixture fixture;
    fixture.captureFrames();
    fixture.clock.advance(1);
    bool done = false;
    TerminableRecorder::StopResult result;
    fixture.recorder->terminableRecorder().stopRecordingForTermination([&](TerminableRecorder::StopResult stopResult) {
        result = std::move(stopResult);
        done = true;
    });
    fixture.driveUntil(done);
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(result));
    EXPECT_TRUE(fixture.recorder->hasCompletedRecordingAwaitingOwnership());
    std::filesystem::remove(std::get<std::filesystem::path>(result));
}

}
}
