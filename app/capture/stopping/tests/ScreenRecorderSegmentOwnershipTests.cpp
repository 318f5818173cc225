#include "app/capture/tests/support/ScreenRecorderFixture.h"
#include "app/capture/writer/tests/ScriptedSegment.h"

#include <gtest/gtest.h>

namespace kestrovane::screenRecorderSegmentOwnershipTests {

using namespace kestrovane;
using namespace kestrovane::test;

TEST(ScreenRecorderSegmentOwnershipTests, ASecondSegmentIsOwnedBesideTheFirstAndItsDiscardRestoresTheFirst)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    auto& session = recorder->recordingOutputSession();
    const auto first = fixture.putRecording("first.mov");
    const auto second = fixture.putRecording("second.mov");

    recorder->prepareSegmentOwnershipForStart(first);
    recorder->prepareSegmentOwnershipForStart(second);
    EXPECT_EQ(session.outputURL, second);
    EXPECT_EQ(session.segmentURLs, (RecordingURLs { first, second }));
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*recorder), (RecordingURLs { first, second }));
    EXPECT_EQ(Holds::ownerCount(first), 1);
    EXPECT_EQ(Holds::ownerCount(second), 1);

    recorder->discardSegmentAfterStartFailure(second);
    EXPECT_EQ(session.outputURL, first);
    EXPECT_EQ(session.segmentURLs, RecordingURLs { first });
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*recorder), RecordingURLs { first });
    EXPECT_EQ(Holds::ownerCount(first), 1);
    EXPECT_EQ(Holds::ownerCount(second), 0);
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_FALSE(std::filesystem::exists(sidecarURL(second)));
    EXPECT_TRUE(std::filesystem::exists(first));

    recorder->discardSegmentAfterStartFailure(first);
    EXPECT_EQ(session.outputURL, std::nullopt);
    EXPECT_TRUE(session.segmentURLs.empty());
    EXPECT_EQ(recorder->sessionJournal().load(), std::nullopt);
    EXPECT_EQ(Holds::ownerCount(first), 0);
}

TEST(ScreenRecorderSegmentOwnershipTests, DiscardingASegmentThatIsNotTheLastRemovesItWhereverItStands)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    auto& session = recorder->recordingOutputSession();
    RecordingURLs segments;
    for (const auto* name : { "a.mov", "b.mov", "c.mov" }) {
        // A segment that never received a frame has no file at all.
        segments.push_back(fixture.recordingsFolder() / name);
        recorder->prepareSegmentOwnershipForStart(segments.back());
    }

    recorder->discardSegmentAfterStartFailure(segments[0]);
    EXPECT_EQ(session.segmentURLs, (RecordingURLs { segments[1], segments[2] }));
    EXPECT_EQ(session.outputURL, segments[2]);
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*recorder), (RecordingURLs { segments[1], segments[2] }));
    EXPECT_EQ(Holds::ownerCount(segments[0]), 0);
    recorder->removeSegmentFiles();
}

TEST(ScreenRecorderSegmentOwnershipTests, AJournalFailureWhileTakingOwnershipRollsEverythingBack)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    auto& session = recorder->recordingOutputSession();
    const auto first = fixture.putRecording("first.mov");
    const auto second = fixture.putRecording("second.mov");
    recorder->prepareSegmentOwnershipForStart(first);
    fixture.corruptJournal();

    EXPECT_THROW(recorder->prepareSegmentOwnershipForStart(second), RecordingSessionJournal::JournalError);

    EXPECT_EQ(session.segmentURLs, RecordingURLs { first });
    EXPECT_EQ(session.outputURL, first);
    EXPECT_EQ(Holds::ownerCount(second), 0);
    EXPECT_EQ(Holds::ownerCount(first), 1);
    EXPECT_TRUE(std::filesystem::exists(second));
    Holds::release(first);
}

TEST(ScreenRecorderSegmentOwnershipTests, ADiscardWhoseJournalFailsStillGivesTheSegmentUp)
{
    struct Case {
        const char* name;
        bool logging;
    };
    for (const auto& testCase : { Case { "throwing", false }, Case { "logging", true } }) {
        SCOPED_TRACE(testCase.name);
        ScreenRecorderFixture fixture;
        auto recorder = fixture.makeRecorder();
        auto& session = recorder->recordingOutputSession();
        ScriptedSegment segment;
        const auto movie = fixture.putRecording("failed.mov");
        recorder->prepareSegmentOwnershipForStart(movie);
        session.sampleBufferWriter = segment.writer;
        fixture.corruptJournal();
        const auto corrupt = readFile(fixture.journalURL());

        if (testCase.logging)
            EXPECT_NO_THROW(recorder->discardSegmentAfterStartFailureLoggingJournalError(movie));
        else
            EXPECT_THROW(recorder->discardSegmentAfterStartFailure(movie), RecordingSessionJournal::JournalError);

        EXPECT_EQ(segment.writer->state().kind, SampleBufferWriter::State::Kind::failed);
        EXPECT_TRUE(segment.media->cancelled);
        EXPECT_EQ(session.sampleBufferWriter, nullptr);
        EXPECT_TRUE(session.segmentURLs.empty());
        EXPECT_EQ(session.outputURL, std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(movie));
        EXPECT_FALSE(std::filesystem::exists(sidecarURL(movie)));
        EXPECT_EQ(Holds::ownerCount(movie), 0);
        EXPECT_EQ(readFile(fixture.journalURL()), corrupt);
        const std::vector<std::string> expectedLines = testCase.logging
            ? std::vector<std::string> { "Could not update the recording journal while discarding a failed segment: <private>" }
            : std::vector<std::string> {};
        EXPECT_EQ(fixture.lines(LogLevel::error), expectedLines);
    }
}

}
