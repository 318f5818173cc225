#include "app/capture/tests/support/InterruptedRecordingFixture.h"

#include "app/capture/duration/RecordingDurationClock.h"
#include "app/capture/session/handoff/RecordingRescueContext.h"

#include <gtest/gtest.h>

namespace kestrovane::test::screenRecorderReconnectTests {
namespace {


void setReconnectCount(ScreenRecorder& recorder, int count)
{
    auto snapshot = recorder.makeSessionSnapshot();
    snapshot.streamReconnectCount = count;
    recorder.applySessionSnapshot(snapshot);
}

// The system stops the current stream; the recording reconnects into a new segment.
void reconnect(InterruptedRecordingFixture& fixture)
{
    const auto streams = fixture.streams.made.size();
    fixture.reportStreamStop(CaptureStreamError::systemStopped);
    fixture.driveAlongRealTime([&] {
        return fixture.streams.made.size() > streams && fixture.recorder->lifecycle().current == Phase::live(std::nullopt)
            && fixture.recorder->recordingOutputSession().stream;
    });
}

TEST(ScreenRecorderReconnectTests, TheWaitBeforeAnAttemptDoublesWithEachSuccessUpToItsCap)
{
    struct Case {
        int reconnects;
        double wait;
    };
    for (const auto& c : std::vector<Case> { { 0, 0.25 }, { 1, 0.5 }, { 3, 2 }, { 7, 30 } }) {
        SCOPED_TRACE(c.reconnects);
        EXPECT_DOUBLE_EQ(RecordingReconnectBudget::waitSeconds(c.reconnects), c.wait);
        InterruptedRecordingFixture fixture;
        auto& recorder = *fixture.recorder;
        fixture.captureFrames();
        setReconnectCount(recorder, c.reconnects);
        fixture.reportStreamStop(CaptureStreamError::systemStopped);
        fixture.mainExecutor.runUntilIdle();
        EXPECT_TRUE(recorder.isReconnecting.get());
        EXPECT_EQ(recorder.lifecycle().current, Phase::live(SegmentLease::reconnecting));
        EXPECT_FALSE(recorder.recordingOutputSession().stream) << "the stopped stream is let go at once";
        // Every slice but the last passes without the attempt going on.
        double waited = 0;
        while (waited + RecordingReconnectBudget::waitSliceSeconds < c.wait - 1e-9) {
            fixture.clock.advance(RecordingReconnectBudget::waitSliceSeconds);
            waited += RecordingReconnectBudget::waitSliceSeconds;
            fixture.mainExecutor.runUntilIdle();
        }
        EXPECT_FALSE(fixture.hasBreadcrumb("recording.reconnect: attempt"));
        EXPECT_EQ(fixture.streams.made.size(), 1u);
        fixture.clock.advance(c.wait - waited);
        fixture.mainExecutor.runUntilIdle();
        EXPECT_TRUE(fixture.hasBreadcrumb("recording.reconnect: attempt"));
        fixture.driveUntilCapturing();
        EXPECT_EQ(fixture.streams.made.size(), 2u);
        EXPECT_EQ(recorder.recordingStateStore().streamReconnectCount, c.reconnects + 1);
        EXPECT_FALSE(recorder.isReconnecting.get());
    }
    EXPECT_DOUBLE_EQ(RecordingReconnectBudget::waitSeconds(-3), 0.25);
    EXPECT_DOUBLE_EQ(RecordingReconnectBudget::waitSeconds(1000), 30);
}

TEST(ScreenRecorderReconnectTests, ASuccessfulReconnectGoesOnInANewSegmentWithoutCountingTheGap)
{
    InterruptedRecordingFixture fixture;
    auto& recorder = *fixture.recorder;
    fixture.captureFrames();
    fixture.clock.advance(1);
    const auto first = recorder.recordingOutputSession().segmentURLs.at(0);
    const auto firstWriter = fixture.writer();
    const double beforeStop = recorder.currentRecordingDuration(fixture.clock.wallNow());
    // The published duration ticks on through the wait and the gap, and must not count them.
    recorder.duration().startDurationTimer();
    reconnect(fixture);
    EXPECT_DOUBLE_EQ(recorder.recordingDuration.get(), beforeStop);
    recorder.duration().stopDurationTimer();

    EXPECT_EQ(firstWriter->state().kind, WriterKind::finished);
    const auto& session = recorder.recordingOutputSession();
    ASSERT_EQ(session.segmentURLs.size(), 2u);
    EXPECT_EQ(session.segmentURLs[0], first);
    EXPECT_EQ(session.segmentTimings.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(sidecarURL(first)));
    EXPECT_EQ(recorder.recordingStateStore().streamReconnectCount, 1);
    EXPECT_EQ(recorder.reconnectBudget().attemptDates().size(), 1u);
    EXPECT_FALSE(session.didRecordPartialFailure);
    EXPECT_TRUE(recorder.isRecording.get());
    EXPECT_TRUE(fixture.hasHandledMessage("Recording stream stopped unexpectedly", CrashReportLevel::warning));
    EXPECT_EQ(fixture.breadcrumb("recording.reconnect: attempt")->at("attempt"), 1);
    EXPECT_DOUBLE_EQ(fixture.breadcrumb("recording.reconnect: attempt")->at("segmentElapsed").get<double>(), beforeStop);
    EXPECT_EQ(fixture.breadcrumb("recording.reconnect: succeeded")->at("segmentCount"), 2);
    EXPECT_TRUE(fixture.outcomes.empty());

    // The wait and the finishing took clock time that the duration leaves out.
    EXPECT_DOUBLE_EQ(recorder.currentRecordingDuration(fixture.clock.wallNow()), beforeStop);
    const auto reconnectedAt = fixture.clock.wallNow();
    fixture.captureFrames();
    fixture.clock.advance(1.5);
    const double since = std::chrono::duration<double>(fixture.clock.wallNow() - reconnectedAt).count();
    EXPECT_NEAR(since, 2, 1e-4);
    EXPECT_NEAR(recorder.currentRecordingDuration(fixture.clock.wallNow()), beforeStop + since, 1e-9);

    // The stop joins both segments into one movie.
    InterruptedRecordingFixture::Stopped stopped;
    fixture.requestStop(stopped);
    fixture.driveUntil(stopped.done);
    ASSERT_FALSE(stopped.error) << errorDescription(stopped.error);
    EXPECT_EQ(stopped.url->filename().string().rfind("Recording_Merged_", 0), 0u);
    EXPECT_TRUE(SampleBufferWriter::loadOutputVideoMetadata(*stopped.url));
    fixture.release(stopped);
}

TEST(ScreenRecorderReconnectTests, TheAttemptWindowCountsAnAttemptExactlySixtySecondsOld)
{
    struct Case {
        std::string name;
        std::chrono::microseconds afterWindow;
        bool refused;
    };
    for (const auto& c : std::vector<Case> { { "at the window's edge", std::chrono::microseconds(0), true },
             { "just past it", std::chrono::microseconds(1), false } }) {
        SCOPED_TRACE(c.name);
        InterruptedRecordingFixture fixture;
        auto& recorder = *fixture.recorder;
        fixture.captureFrames();
        // Each segment holds frames, so that none is dropped from the movie as empty.
        for (int attempt = 0; attempt < 4; ++attempt) {
            reconnect(fixture);
            fixture.captureFrames();
        }
        ASSERT_EQ(recorder.reconnectBudget().attemptDates().size(), 4u);
        const auto firstAttempt = recorder.reconnectBudget().attemptDates().front();
        fixture.advanceTo(firstAttempt + std::chrono::seconds(60) + c.afterWindow);
        fixture.reportStreamStop(CaptureStreamError::systemStopped);
        fixture.mainExecutor.runUntilIdle();
        if (!c.refused) {
            EXPECT_EQ(recorder.lifecycle().current, Phase::live(SegmentLease::reconnecting));
            EXPECT_EQ(recorder.reconnectBudget().attemptDates().size(), 4u) << "the oldest date left the window";
            EXPECT_EQ(recorder.reconnectBudget().attemptDates().back(), fixture.clock.wallNow());
            fixture.driveUntilCapturing();
            EXPECT_EQ(recorder.recordingStateStore().streamReconnectCount, 5);
            continue;
        }
        EXPECT_EQ(recorder.reconnectBudget().attemptDates().size(), 4u) << "a refused attempt adds no date";
        EXPECT_EQ(recorder.reconnectBudget().attemptDates().front(), firstAttempt);
        const auto* crumb = fixture.breadcrumb("recording.reconnect: sliding window limit reached");
        ASSERT_TRUE(crumb);
        EXPECT_EQ(crumb->at("attemptsInWindow"), 4);
        EXPECT_TRUE(fixture.hasHandledMessage("Recording reconnect sliding-window limit reached", CrashReportLevel::warning));
        fixture.driveUntilDelivered();
        ASSERT_EQ(fixture.outcomes.size(), 1u);
        EXPECT_EQ(fixture.outcomes[0].kind, RecordingCompletionOutcome::Kind::saved);
        EXPECT_EQ(fixture.outcomes[0].noticeMessage, sessionEndedText + "\n\n" + partialLossText);
    }
}

TEST(ScreenRecorderReconnectTests, AfterEightReconnectsTheNextIsRefused)
{
    InterruptedRecordingFixture fixture;
    auto& recorder = *fixture.recorder;
    fixture.captureFrames();
    fixture.clock.advance(1);
    setReconnectCount(recorder, 8);
    bool answered = false;
    bool result = true;
    recorder.finalizeCurrentSegmentAndReconnect([&](bool reconnected) {
        answered = true;
        result = reconnected;
    });
    ASSERT_TRUE(answered) << "refused at once";
    EXPECT_FALSE(result);
    EXPECT_TRUE(recorder.reconnectBudget().attemptDates().empty());
    EXPECT_EQ(recorder.lifecycle().current, Phase::live(std::nullopt)) << "no lease was taken";
    EXPECT_TRUE(recorder.recordingOutputSession().didRecordPartialFailure);
    const auto* crumb = fixture.breadcrumb("recording.reconnect: max attempts reached");
    ASSERT_TRUE(crumb);
    EXPECT_EQ(crumb->at("attempts"), 8);
    EXPECT_TRUE(fixture.hasHandledMessage("Recording reconnect max attempts reached", CrashReportLevel::warning));
}

TEST(ScreenRecorderReconnectTests, AReconnectIsRefusedWhilePausedOrWithoutAFilter)
{
    for (const bool paused : { true, false }) {
        SCOPED_TRACE(paused);
        InterruptedRecordingFixture fixture;
        auto& recorder = *fixture.recorder;
        if (paused)
            ASSERT_FALSE(fixture.pause().error);
        else
            recorder.captureTarget().setContentFilter(std::nullopt);
        std::optional<bool> result;
        recorder.finalizeCurrentSegmentAndReconnect([&](bool reconnected) { result = reconnected; });
        EXPECT_EQ(result, false);
        EXPECT_TRUE(recorder.reconnectBudget().attemptDates().empty());
        EXPECT_FALSE(recorder.recordingOutputSession().didRecordPartialFailure);
    }
}

TEST(ScreenRecorderReconnectTests, AUserStopDuringTheWaitTakesTheLeaseBackWithinASlice)
{
    InterruptedRecordingFixture fixture;
    auto& recorder = *fixture.recorder;
    fixture.captureFrames();
    fixture.clock.advance(1);
    setReconnectCount(recorder, 7);
    fixture.reportStreamStop(CaptureStreamError::systemStopped);
    fixture.mainExecutor.runUntilIdle();
    for (int slice = 0; slice < 10; ++slice) {
        fixture.clock.advance(RecordingReconnectBudget::waitSliceSeconds);
        fixture.mainExecutor.runUntilIdle();
    }
    ASSERT_TRUE(recorder.isReconnecting.get());
    InterruptedRecordingFixture::Stopped stopped;
    fixture.requestStop(stopped);
    EXPECT_EQ(recorder.lifecycle().current.lease, SegmentLease::reconnecting) << "the stop waits for the lease";
    fixture.clock.advance(RecordingReconnectBudget::waitSliceSeconds);
    fixture.mainExecutor.runUntilIdle();
    EXPECT_FALSE(recorder.isReconnecting.get());
    EXPECT_NE(recorder.lifecycle().current.lease, SegmentLease::reconnecting);
    fixture.driveUntil(stopped.done);
    ASSERT_FALSE(stopped.error) << errorDescription(stopped.error);
    EXPECT_EQ(fixture.streams.made.size(), 1u) << "no new segment was started";
    EXPECT_FALSE(fixture.hasBreadcrumb("recording.reconnect: attempt"));
    fixture.mainExecutor.runUntilIdle();
    EXPECT_TRUE(fixture.outcomes.empty()) << "the user's stop owns the delivery";
    fixture.release(stopped);
}

TEST(ScreenRecorderReconnectTests, AnOldSegmentThatCannotBeFinishedIsRescuedAndTheRecordingGoesOn)
{
    InterruptedRecordingFixture fixture;
    auto& recorder = *fixture.recorder;
    const auto damaged = fixture.restartWithFailingWriter();
    fixture.captureFrames();
    fixture.failFinish = false;
    reconnect(fixture);

    const auto& session = recorder.recordingOutputSession();
    ASSERT_TRUE(session.latestRescueNotice);
    EXPECT_EQ(session.latestRescueNotice->manifest.context, RecordingRescueContext::reconnectFinalize);
    EXPECT_TRUE(std::filesystem::exists(session.latestRescueNotice->directoryURL / damaged.filename()));
    EXPECT_FALSE(std::filesystem::exists(damaged));
    ASSERT_EQ(session.segmentURLs.size(), 1u);
    EXPECT_NE(session.segmentURLs[0], damaged);
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(recorder), session.segmentURLs);
    EXPECT_TRUE(fixture.hasBreadcrumb("recording.finalize: failed detail"));
    EXPECT_TRUE(fixture.hasHandledMessage("Recording reconnect segment finalize failed", CrashReportLevel::error));
    EXPECT_EQ(recorder.recordingStateStore().streamReconnectCount, 1);
    EXPECT_TRUE(recorder.isRecording.get());
}

TEST(ScreenRecorderReconnectTests, ANewSegmentThatCannotStartEndsTheRecordingWithWhatWasRecorded)
{
    InterruptedRecordingFixture fixture;
    auto& recorder = *fixture.recorder;
    fixture.captureFrames();
    fixture.clock.advance(1);
    const auto first = recorder.recordingOutputSession().segmentURLs.at(0);
    fixture.streams.script = [](ScriptedCaptureStream& stream) {
        stream.startError = std::make_exception_ptr(CaptureStreamError(CaptureStreamError::captureDomain, CaptureStreamError::displayUnavailable, "gone"));
    };
    fixture.reportStreamStop(CaptureStreamError::systemStopped);
    fixture.driveUntilDelivered();

    EXPECT_EQ(fixture.breadcrumb("recording.reconnect: failed")->at("attempt"), 1);
    EXPECT_TRUE(fixture.hasHandledMessage("Recording reconnect start failed", CrashReportLevel::error));
    EXPECT_FALSE(recorder.isReconnecting.get());
    ASSERT_EQ(fixture.outcomes.size(), 1u);
    EXPECT_EQ(fixture.outcomes[0].kind, RecordingCompletionOutcome::Kind::saved);
    EXPECT_EQ(fixture.outcomes[0].url, first);
    EXPECT_EQ(fixture.outcomes[0].noticeMessage, sessionEndedText);
    EXPECT_EQ(recorder.lifecycle().current, Phase::idle());
}

}
}
