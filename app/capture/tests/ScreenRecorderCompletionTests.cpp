#include "app/capture/session/handoff/RecordingCompletionNotice.h"
#include "app/capture/tests/support/ScreenRecorderFixture.h"

#include <gtest/gtest.h>

namespace kestrovane::screenRecorderCompletionTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Event = ScreenRecordingLifecycle::Event;
using Outcome = RecordingCompletionOutcome;

const std::string partialFailureText = "Some video or audio data may be missing or degraded. Review the recording before exporting.";

}

TEST(ScreenRecorderCompletionTests, OutcomesAreEqualByCaseAndFieldsAndNamedForTheLog)
{
    const struct {
        Outcome outcome;
        const char* logName;
    } names[] = {
        { Outcome::saved("/tmp/a.mov", std::nullopt), "saved" },
        { Outcome::saved("/tmp/a.mov", "notice"), "savedWithNotice" },
        { Outcome::failed(std::nullopt), "failed" },
        { Outcome::failed(""), "failedWithNotice" },
    };
    for (const auto& entry : names)
        EXPECT_EQ(entry.outcome.logName(), entry.logName);

    EXPECT_EQ(Outcome::saved("/tmp/a.mov", "n"), Outcome::saved("/tmp/a.mov", "n"));
    EXPECT_NE(Outcome::saved("/tmp/a.mov", "n"), Outcome::saved("/tmp/b.mov", "n"));
    EXPECT_NE(Outcome::saved("/tmp/a.mov", "n"), Outcome::saved("/tmp/a.mov", std::nullopt));
    EXPECT_NE(Outcome::failed("n"), Outcome::failed(std::nullopt));
    EXPECT_EQ(Outcome::failed(std::nullopt), Outcome::failed(std::nullopt));
}

TEST(ScreenRecorderCompletionTests, OneRecordingDeliversOneOutcomeAfterTheCallReturned)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    std::vector<Outcome> delivered;
    recorder->onRecordingCompletion = [&](Outcome outcome) { delivered.push_back(std::move(outcome)); };

    recorder->notifyRecordingCompletion(Outcome::saved(fixture.folder / "first.mov", std::nullopt));
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(recorder->hasDeliveredTerminalCompletion());
    recorder->terminableRecorder().notifyRecordingCompletion(Outcome::failed("Too late"));
    EXPECT_EQ(fixture.lines(LogLevel::info).back(), "Ignoring duplicate terminal recording completion: outcome=failedWithNotice");

    fixture.mainExecutor.runUntilIdle();
    EXPECT_EQ(delivered, std::vector<Outcome> { Outcome::saved(fixture.folder / "first.mov", std::nullopt) });

    // The next recording going live re-arms the claim.
    for (const auto& event : { Event::beginPreparing(), Event::publishLive() })
        ASSERT_TRUE(recorder->transitionLifecycle(event));
    EXPECT_FALSE(recorder->hasDeliveredTerminalCompletion());
    recorder->notifyRecordingCompletion(Outcome::failed(std::nullopt));
    fixture.mainExecutor.runUntilIdle();
    EXPECT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered.back(), Outcome::failed(std::nullopt));
}

TEST(ScreenRecorderCompletionTests, AnOutcomeWithoutAHandlerReachesTheFaultLevelDefault)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    recorder->notifyRecordingCompletion(Outcome::failed(std::nullopt));
    EXPECT_TRUE(fixture.lines(LogLevel::fault).empty());
    fixture.mainExecutor.runUntilIdle();
    EXPECT_EQ(fixture.lines(LogLevel::fault), std::vector<std::string> { "Dropped recording completion because no handler was configured" });
}

TEST(ScreenRecorderCompletionTests, AnOutcomeForARecorderThatIsGoneReachesNobody)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    int calls = 0;
    recorder->onRecordingCompletion = [&](const Outcome&) { ++calls; };
    recorder->notifyRecordingCompletion(Outcome::failed(std::nullopt));
    recorder.reset();
    fixture.mainExecutor.runUntilIdle();
    EXPECT_EQ(calls, 0);
}

TEST(ScreenRecorderCompletionTests, NoticesAreTrimmedAndJoinedByOneBlankLine)
{
    const std::optional<std::string> none;
    const struct {
        const char* name;
        std::optional<std::string> primary, segmentLoss, partialFailure;
        std::optional<std::string> expected;
    } cases[] = {
        { "primary and partial failure", "  Saved with a warning.\n", none, "Partial.", "Saved with a warning.\n\nPartial." },
        { "all three in order", "Primary", "\tSegment lost. ", "Partial", "Primary\n\nSegment lost.\n\nPartial" },
        { "a lone segment loss", none, " \n Lost the end.\r\n", none, "Lost the end." },
        { "absent and blank texts", none, "  \n\t", "\u2028 \u00a0", none },
        { "nothing at all", none, none, none, none },
        { "blank primary skipped", " ", "Lost.", none, "Lost." },
        { "inner line breaks kept", "One\n\nTwo", none, none, "One\n\nTwo" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(combinedRecordingCompletionNotice(testCase.primary, testCase.segmentLoss, testCase.partialFailure),
            testCase.expected);
    }
}

TEST(ScreenRecorderCompletionTests, ConsumingTheNoticeClearsTheSegmentLossAndPartialFailure)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    auto& session = recorder->recordingOutputSession();
    session.didRecordPartialFailure = true;
    session.segmentLossNotice = "The last part of the recording was lost.";

    EXPECT_EQ(recorder->consumeRecordingCompletionNoticeMessage("Stopped because the disk is full."),
        "Stopped because the disk is full.\n\nThe last part of the recording was lost.\n\n" + partialFailureText);
    EXPECT_FALSE(session.didRecordPartialFailure);
    EXPECT_EQ(session.segmentLossNotice, std::nullopt);
    EXPECT_EQ(recorder->terminableRecorder().consumeRecordingCompletionNoticeMessage("Stopped because the disk is full."),
        "Stopped because the disk is full.");
    EXPECT_EQ(recorder->consumeRecordingCompletionNoticeMessage(std::nullopt), std::nullopt);
}

}
