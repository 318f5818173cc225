#include "app/capture/tests/support/InterruptedRecordingFixture.h"

#include <gtest/gtest.h>

namespace kestrovane::test::screenRecorderTerminationTests {
namespace {

using Reason = RecordingErrorMapper::UnexpectedStopReason;
using OutcomeKind = RecordingCompletionOutcome::Kind;

const std::string diskText = "Recording stopped and saved because your disk is almost full.";
const std::string writerText = "A recording problem was detected, so Kestrovane stopped and saved everything it could.";
const std::string fullDiskText = "The disk is full: Kestrovane stopped the recording and kept what it had.";
const auto fullDisk = RecordingTerminationReason::writerFailure(RecordingTerminationReason::WriterFailureCause::diskFull);
const std::string sleepText = "Recording stopped because your computer went to sleep.";
const std::string finalizeFailedText = "The recording couldn’t be finalized";

struct Case {
    std::string name;
    RecordingTerminationReason reason;
    std::optional<std::string> notice;
    bool announced;
};

// Runs a recording of one segment to `reason`; its writer cannot finish when `failFinish` is set.
void expectDelivery(const Case& c, OutcomeKind kind, bool failFinish)
{
    SCOPED_TRACE(c.name);
    InterruptedRecordingFixture fixture;
    if (failFinish)
        fixture.restartWithFailingWriter();
    fixture.captureFrames();
    fixture.clock.advance(1);
    fixture.terminate(c.reason);

    ASSERT_EQ(fixture.outcomes.size(), 1u);
    const auto& outcome = fixture.outcomes[0];
    EXPECT_EQ(outcome.kind, kind);
    EXPECT_EQ(outcome.noticeMessage, c.notice);
    EXPECT_EQ(outcome.url.has_value(), kind == OutcomeKind::saved);
    if (c.announced) {
        EXPECT_EQ(fixture.events, (std::vector<std::string> { "auto-stop", "outcome" })) << "the application hears of the stop first";
        EXPECT_EQ(fixture.announced, std::vector<RecordingTerminationReason> { c.reason });
    } else {
        EXPECT_EQ(fixture.events, std::vector<std::string> { "outcome" });
    }
    EXPECT_TRUE(fixture.recorder->hasDeliveredTerminalCompletion());
    EXPECT_EQ(fixture.recorder->lifecycle().current, Phase::idle());
}

TEST(ScreenRecorderTerminationTests, ASavedRecordingCarriesTheNoticeOfItsReason)
{
    const std::vector<Case> cases {
        { "the user's stop", RecordingTerminationReason::userRequested(), std::nullopt, false },
        { "quitting", RecordingTerminationReason::appTermination(), std::nullopt, false },
        { "a full disk", RecordingTerminationReason::criticalDiskSpace(), diskText, true },
        { "a failed writer", RecordingTerminationReason::writerFailure(), writerText, true },
        { "a writer that met a full disk", fullDisk, fullDiskText, true },
        { "sleep", RecordingTerminationReason::systemSleep(), sleepText, true },
        { "a stream stop", RecordingTerminationReason::streamStopped(Reason::unexpected, "unexpected"), sessionEndedText, false },
        { "a stream stop from outside", RecordingTerminationReason::streamStopped(Reason::userStopped, "user-stopped"), sessionEndedText, false },
        { "a permission loss", RecordingTerminationReason::streamStopped(Reason::permissionDenied, "permission-denied"),
            sessionEndedText + " " + permissionText(), false },
    };
    for (const auto& c : cases)
        expectDelivery(c, OutcomeKind::saved, false);
}

TEST(ScreenRecorderTerminationTests, AFailedStopCarriesTheFailureNoticeOfItsReason)
{
    const std::vector<Case> cases {
        { "the user's stop", RecordingTerminationReason::userRequested(), finalizeFailedText, false },
        { "quitting", RecordingTerminationReason::appTermination(), finalizeFailedText, false },
        { "a full disk", RecordingTerminationReason::criticalDiskSpace(), finalizeFailedText, true },
        { "sleep", RecordingTerminationReason::systemSleep(), finalizeFailedText, true },
        { "a failed writer keeps its own text", RecordingTerminationReason::writerFailure(), writerText, true },
        { "a writer that met a full disk says so", fullDisk, fullDiskText, true },
        { "a stream stop", RecordingTerminationReason::streamStopped(Reason::unexpected, "unexpected"),
            "Recording stopped unexpectedly and couldn’t be saved.", false },
        { "a system stop", RecordingTerminationReason::streamStopped(Reason::systemStopped, "unexpected"),
            "Recording stopped unexpectedly and couldn’t be saved.", false },
        { "a stream stop from outside", RecordingTerminationReason::streamStopped(Reason::userStopped, "user-stopped"),
            "The recording stopped and couldn’t be saved.", false },
        { "a permission loss", RecordingTerminationReason::streamStopped(Reason::permissionDenied, "permission-denied"),
            "Recording stopped unexpectedly and couldn’t be saved. " + permissionText(), false },
    };
    for (const auto& c : cases)
        expectDelivery(c, OutcomeKind::failed, true);
}

TEST(ScreenRecorderTerminationTests, OnlyAFailedStreamStopIsReported)
{
    for (const bool streamStop : { true, false }) {
        SCOPED_TRACE(streamStop);
        InterruptedRecordingFixture fixture;
        fixture.restartWithFailingWriter();
        fixture.clock.advance(1);
        fixture.terminate(streamStop ? RecordingTerminationReason::streamStopped(Reason::unexpected, "unexpected")
                                     : RecordingTerminationReason::userRequested());
        EXPECT_EQ(fixture.countHandled("Recording unexpected stop finalize failed"), streamStop ? 1u : 0u);
        EXPECT_EQ(fixture.loggedAt(LogLevel::error, "Failed to finalize recording after unexpected stop: The recording couldn\u2019t be finalized"), streamStop);
        ASSERT_EQ(fixture.outcomes.size(), 1u);
        EXPECT_EQ(fixture.outcomes[0].kind, OutcomeKind::failed);
    }
}

TEST(ScreenRecorderTerminationTests, TerminatingAfterAnotherPathStoppedDeliversNothing)
{
    InterruptedRecordingFixture fixture;
    fixture.captureFrames();
    fixture.clock.advance(1);
    InterruptedRecordingFixture::Stopped stopped;
    fixture.requestStop(stopped);
    // The automatic stop comes while the user's stop runs, and once more after it ended.
    fixture.terminate(RecordingTerminationReason::criticalDiskSpace());
    fixture.driveUntil(stopped.done);
    ASSERT_FALSE(stopped.error);
    fixture.terminate(RecordingTerminationReason::writerFailure());
    EXPECT_TRUE(fixture.events.empty()) << "neither announced nor delivered";

    // The user's stop path delivers its own outcome; a later one for the same recording is dropped.
    fixture.recorder->notifyRecordingCompletion(RecordingCompletionOutcome::saved(*stopped.url, std::nullopt));
    fixture.recorder->notifyRecordingCompletion(RecordingCompletionOutcome::failed("late"));
    fixture.mainExecutor.runUntilIdle();
    ASSERT_EQ(fixture.outcomes.size(), 1u);
    EXPECT_EQ(fixture.outcomes[0].url, stopped.url);
}

TEST(ScreenRecorderTerminationTests, ASavedNoticeIsFollowedByThePartialLossNotices)
{
    InterruptedRecordingFixture fixture;
    fixture.captureFrames();
    fixture.clock.advance(1);
    fixture.recorder->recordingOutputSession().didRecordPartialFailure = true;
    fixture.terminate(RecordingTerminationReason::criticalDiskSpace());
    ASSERT_EQ(fixture.outcomes.size(), 1u);
    EXPECT_EQ(fixture.outcomes[0].noticeMessage,
        diskText + "\n\n" + partialLossText);
    EXPECT_FALSE(fixture.recorder->recordingOutputSession().didRecordPartialFailure) << "the notice consumed it";
}

}
}
