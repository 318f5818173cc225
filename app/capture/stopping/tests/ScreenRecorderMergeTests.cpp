#include "app/capture/tests/support/ScreenRecorderFixture.h"

#include "app/capture/session/handoff/AlternateMergeAdoption.h"
#include "app/capture/session/handoff/RecordingRescueContext.h"
#include "platform/media/tests/MediaWriterDriver.h"

#include <gtest/gtest.h>

namespace kestrovane::test::screenRecorderMergeTests {
namespace {

// A recorder whose recording holds real recorded segments, held and journaled as a stop finds them.
struct MergeFixture : ScreenRecorderFixture {
    std::shared_ptr<ScreenRecorder> recorder = makeRecorder();

    MergeFixture() { std::filesystem::create_directories(recordingsFolder()); }

    std::filesystem::path recordedSegment(const std::string& name, int audioTracks = 1)
    {
        const auto url = recordingsFolder() / name;
        writeRecordingSegment(url, 64, 48, audioTracks, { .frameCount = 15, .frameRate = 30 });
        return url;
    }
    std::filesystem::path brokenSegment(const std::string& name) { return folder.write(recordingsFolder() / name, "not a movie"); }

    void own(const std::vector<std::filesystem::path>& segments)
    {
        for (const auto& segment : segments)
            Holds::acquire(segment);
        recorder->recordingOutputSession().segmentURLs = segments;
        recorder->updateRecordingSessionJournal();
    }
    // Notices a failure has to reset.
    void setNotices()
    {
        auto& session = recorder->recordingOutputSession();
        session.didRecordPartialFailure = true;
        session.segmentLossNotice = "lost a part";
        session.salvagedSegmentRescueNotice = RecordingRescueNotice {};
    }
    void expectNoticesReset() const
    {
        const auto& session = recorder->recordingOutputSession();
        EXPECT_FALSE(session.didRecordPartialFailure);
        EXPECT_FALSE(session.segmentLossNotice);
        EXPECT_FALSE(session.salvagedSegmentRescueNotice);
    }

    std::shared_ptr<const Error> validate(const std::filesystem::path& url)
    {
        bool done = false;
        std::shared_ptr<const Error> error;
        recorder->validateCompletedRecordingVideoFile(url, [&](std::shared_ptr<const Error> failure) {
            error = std::move(failure);
            done = true;
        });
        EXPECT_TRUE(mainExecutor.runUntil([&] { return done; }, 60));
        return error;
    }

    std::pair<std::optional<std::filesystem::path>, std::shared_ptr<const Error>> merge(const std::vector<std::filesystem::path>& segments,
        const std::filesystem::path& output)
    {
        bool done = false;
        std::pair<std::optional<std::filesystem::path>, std::shared_ptr<const Error>> result;
        recorder->mergeCompletedRecordingSegments(segments, output, [&](std::optional<std::filesystem::path> url, std::shared_ptr<const Error> error) {
            result = { std::move(url), std::move(error) };
            done = true;
        });
        EXPECT_TRUE(mainExecutor.runUntil([&] { return done; }, 120));
        return result;
    }

    const RecordingRescueNotice& latestRescue() const { return *recorder->recordingOutputSession().latestRescueNotice; }
};

TEST(ScreenRecorderMergeTests, APlayableMovieValidatesAndAnUnplayableOneIsRescuedOnceWithEverySegment)
{
    MergeFixture fixture;
    const auto good = fixture.recordedSegment("Recording_good.mov");
    fixture.own({ good });
    EXPECT_FALSE(fixture.validate(good));
    EXPECT_TRUE(std::filesystem::exists(good));
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*fixture.recorder), RecordingURLs { good });

    const auto broken = fixture.brokenSegment("Recording_broken.mov");
    fixture.recorder->recordingOutputSession().segmentURLs.clear();
    Holds::release(good);
    fixture.own({ broken });
    fixture.setNotices();
    const auto error = fixture.validate(broken);
    ASSERT_TRUE(error);
    EXPECT_FALSE(std::filesystem::exists(broken));
    ASSERT_TRUE(fixture.recorder->recordingOutputSession().latestRescueNotice);
    EXPECT_EQ(fixture.latestRescue().manifest.context, RecordingRescueContext::stopValidationFailed);
    EXPECT_EQ(fixture.latestRescue().manifest.rescuedFiles, std::vector<std::string> { "Recording_broken.mov" });
    EXPECT_TRUE(fixture.recorder->recordingOutputSession().segmentURLs.empty());
    EXPECT_TRUE(ScreenRecorderFixture::journaledURLs(*fixture.recorder).empty());
    EXPECT_EQ(Holds::ownerCount(broken), 0);
    fixture.expectNoticesReset();
}

TEST(ScreenRecorderMergeTests, AMergeWithDifferingSoundTracksSucceedsAsAPartialFailure)
{
    MergeFixture fixture;
    const std::vector segments { fixture.recordedSegment("Recording_1.mov", 1), fixture.recordedSegment("Recording_2.mov", 0),
        fixture.recordedSegment("Recording_3.mov", 1) };
    fixture.own(segments);
    const auto output = fixture.recordingsFolder() / "Recording_Merged_x.mov";
    const auto [url, error] = fixture.merge(segments, output);
    ASSERT_FALSE(error) << error->what();
    ASSERT_TRUE(url);
    EXPECT_FALSE(isAlternateMergeResult(*url, output));
    EXPECT_TRUE(std::filesystem::exists(*url));
    EXPECT_TRUE(fixture.recorder->recordingOutputSession().didRecordPartialFailure);
    // The segments stay until the hand-off began.
    EXPECT_EQ(fixture.recorder->recordingOutputSession().segmentURLs, segments);
    for (const auto& segment : segments)
        EXPECT_TRUE(std::filesystem::exists(segment));
    EXPECT_FALSE(fixture.validate(*url));
    for (const auto& segment : segments)
        Holds::release(segment);
}

TEST(ScreenRecorderMergeTests, AFailedMergeRescuesTheSegmentsItWasGivenAndKeepsTheOthers)
{
    MergeFixture fixture;
    const auto kept = fixture.recordedSegment("Recording_0.mov");
    const std::vector given { fixture.recordedSegment("Recording_1.mov"), fixture.brokenSegment("Recording_2.mov") };
    fixture.own({ kept, given[0], given[1] });
    fixture.setNotices();
    const auto [url, error] = fixture.merge(given, fixture.recordingsFolder() / "Recording_Merged_x.mov");
    ASSERT_TRUE(error);
    EXPECT_FALSE(url);
    EXPECT_EQ(fixture.latestRescue().manifest.context, RecordingRescueContext::stopMergeFailed);
    EXPECT_EQ(fixture.latestRescue().manifest.rescuedFiles, (std::vector<std::string> { "Recording_1.mov", "Recording_2.mov" }));
    EXPECT_EQ(fixture.recorder->recordingOutputSession().segmentURLs, RecordingURLs { kept });
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*fixture.recorder), RecordingURLs { kept });
    EXPECT_TRUE(std::filesystem::exists(kept));
    fixture.expectNoticesReset();
    Holds::release(kept);
}

TEST(ScreenRecorderMergeTests, AnAlternateResultIsHeldAndJournaledInPlaceOfTheRequestedFile)
{
    EXPECT_FALSE(isAlternateMergeResult("/tmp/./recordings/a.mov", "/tmp/recordings/a.mov"));
    EXPECT_FALSE(isAlternateMergeResult("/tmp/recordings/./a.mov", "/tmp/recordings/a.mov"));
    EXPECT_TRUE(isAlternateMergeResult("/tmp/recordings/a 2.mov", "/tmp/recordings/a.mov"));

    MergeFixture fixture;
    const auto segment = fixture.recordedSegment("Recording_1.mov");
    fixture.own({ segment });
    const auto requested = fixture.recordingsFolder() / "Recording_Merged_x.mov";
    const auto alternate = fixture.recordedSegment("Recording_Merged_x 2.mov");
    Holds::acquire(requested);
    fixture.recorder->adoptAlternateMergeResult(alternate, requested);
    EXPECT_EQ(Holds::ownerCount(alternate), 1);
    EXPECT_EQ(Holds::ownerCount(requested), 0);
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*fixture.recorder), (RecordingURLs { segment, alternate }));
    Holds::release(alternate);
    Holds::release(segment);
}

TEST(ScreenRecorderMergeTests, AnAlternateThatCannotBeJournaledIsRescuedAloneAndTheJournalErrorPassedOn)
{
    MergeFixture fixture;
    const auto segment = fixture.recordedSegment("Recording_1.mov");
    fixture.recorder->recordingOutputSession().segmentURLs = { segment };
    Holds::acquire(segment);
    const auto requested = fixture.recordingsFolder() / "Recording_Merged_x.mov";
    const auto alternate = fixture.recordedSegment("Recording_Merged_x 2.mov");
    Holds::acquire(requested);
    std::filesystem::create_directories(fixture.journalURL().parent_path());
    fixture.corruptJournal();
    EXPECT_ANY_THROW(fixture.recorder->adoptAlternateMergeResult(alternate, requested));
    EXPECT_FALSE(std::filesystem::exists(alternate));
    EXPECT_EQ(fixture.latestRescue().manifest.context, RecordingRescueContext::stopAlternateMergeJournalFailed);
    EXPECT_EQ(Holds::ownerCount(alternate), 0);
    EXPECT_EQ(Holds::ownerCount(requested), 1) << "the requested file keeps its hold";
    EXPECT_TRUE(std::filesystem::exists(segment));
    EXPECT_EQ(fixture.recorder->recordingOutputSession().segmentURLs, RecordingURLs { segment });
    Holds::release(requested);
    Holds::release(segment);
}

}
}
