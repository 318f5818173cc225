#include "app/capture/tests/support/ScreenRecorderFixture.h"

#include "app/capture/merge/MergeCapacityShortfall.h"
#include "app/capture/session/handoff/RecordingCompletionNotice.h"
#include "app/capture/session/handoff/RecordingRescueContext.h"
#include "app/capture/stopping/ScreenRecorderSalvage.h"
#include "platform/error/ErrorDescription.h"
#include "platform/log/Breadcrumb.h"
#include "platform/media/tests/MediaWriterDriver.h"

#include <gtest/gtest.h>

namespace kestrovane::test::screenRecorderSalvageTests {
namespace {

using Plan = ScreenRecorderSalvage::SegmentSalvagePlan;

// A stopped recording of real recorded segments, each held, journaled and timed as its finalization
// left it, with the merge-capacity probe answering `mergeCapacity`.
struct SalvageFixture : ScreenRecorderFixture {
    std::optional<std::int64_t> mergeCapacity;
    std::vector<RecordingTimelineCut> cuts;
    std::vector<std::pair<std::string, nlohmann::json>> breadcrumbs;
    ScopedBreadcrumbSink breadcrumbSink { [this](std::string_view category, std::string_view message, const nlohmann::json& data) {
        breadcrumbs.emplace_back(std::string(category) + ": " + std::string(message), data);
    } };
    std::shared_ptr<ScreenRecorder> recorder;

    SalvageFixture()
    {
        auto recorderServices = services();
        recorderServices.mergeCapacityProbe = [this](const std::filesystem::path&) { return mergeCapacity; };
        recorder = ScreenRecorder::make(std::move(recorderServices));
        recorder->onRecordedTimelineCut = [this](const RecordingTimelineCut& cut) { cuts.push_back(cut); };
        std::filesystem::create_directories(recordingsFolder());
    }

    // Each segment `durations[i]` seconds long on the timing list (none for a negative one); a name
    // beginning "broken" is not a movie.
    std::vector<std::filesystem::path> own(const std::vector<std::string>& names, const std::vector<double>& durations)
    {
        std::vector<std::filesystem::path> segments;
        double host = 100;
        for (std::size_t index = 0; index < names.size(); ++index) {
            const auto url = recordingsFolder() / names[index];
            if (names[index].rfind("broken", 0) == 0)
                folder.write(url, "not a movie");
            else
                writeRecordingSegment(url, 64, 48, 1, { .frameCount = 15, .frameRate = 30 });
            writeFile(sidecarURL(url), "{}\n");
            Holds::acquire(url);
            segments.push_back(url);
            if (durations[index] >= 0)
                recorder->recordingOutputSession().segmentTimings.push_back(
                    { Url::fileUrl(url.string()), CursorVideoSegmentTiming { host, host + durations[index], durations[index], {} } });
            host += 10;
        }
        recorder->recordingOutputSession().segmentURLs = segments;
        recorder->updateRecordingSessionJournal();
        return segments;
    }

    std::optional<Plan> plan(std::optional<std::filesystem::path> failed = std::nullopt)
    {
        bool done = false;
        std::optional<Plan> result;
        recorder->salvage().planSegmentSalvage(failed, [&](std::optional<Plan> plan) {
            result = std::move(plan);
            done = true;
        });
        EXPECT_TRUE(mainExecutor.runUntil([&] { return done; }, 60));
        return result;
    }

    ~SalvageFixture()
    {
        for (const auto& url : recorder->recordingOutputSession().segmentURLs)
            Holds::release(url);
    }
};

TEST(ScreenRecorderSalvageTests, ADamagedLastSegmentIsRescuedWithItsSidecarAndTheEndIsCut)
{
    SalvageFixture fixture;
    const auto segments = fixture.own({ "Recording_1.mov", "Recording_2.mov" }, { 2, 3 });
    const auto plan = fixture.plan(segments[1]);
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->salvage.lostOnlyTheEnd);
    EXPECT_EQ(plan->cut.droppedSpans, (std::vector<RecordingTimelineCut::Span> { { 2, 5 } }));
    EXPECT_TRUE(plan->cut.endsWithDroppedSegment);
    EXPECT_DOUBLE_EQ(plan->cut.keptDuration, 2);
    ASSERT_TRUE(plan->keptHostTimes);
    EXPECT_EQ(fixture.recorder->cursorVideoSegments(), (std::vector<CursorVideoSegmentTiming> { { 100, 102, 2, {} } }));
    EXPECT_EQ(fixture.recorder->recordingOutputSession().segmentURLs, segments) << "planning leaves the segments";

    fixture.recorder->salvage().commitSegmentSalvage(*plan, true);
    const auto& session = fixture.recorder->recordingOutputSession();
    EXPECT_EQ(session.segmentURLs, RecordingURLs { segments[0] });
    EXPECT_EQ(ScreenRecorderFixture::journaledURLs(*fixture.recorder), RecordingURLs { segments[0] });
    ASSERT_TRUE(session.salvagedSegmentRescueNotice);
    const auto& rescued = *session.salvagedSegmentRescueNotice;
    EXPECT_EQ(rescued.manifest.context, RecordingRescueContext::stopDamagedSegment);
    EXPECT_TRUE(std::filesystem::exists(rescued.directoryURL / "Recording_2.mov"));
    EXPECT_TRUE(std::filesystem::exists(rescued.directoryURL / "Recording_2.input.jsonl"));
    EXPECT_FALSE(std::filesystem::exists(segments[1]));
    EXPECT_FALSE(session.latestRescueNotice);
    EXPECT_EQ(session.segmentLossNotice,
        "The end of the recording may be missing. The damaged part was saved in " + rescued.directoryURL.string() + ".");
    EXPECT_EQ(fixture.cuts, std::vector<RecordingTimelineCut> { plan->cut });
    ASSERT_FALSE(fixture.breadcrumbs.empty());
    EXPECT_EQ(fixture.breadcrumbs.back().first, "recording.finalize: kept good segments");
    EXPECT_EQ(fixture.breadcrumbs.back().second, (nlohmann::json { { "segmentCount", 2 }, { "keptSegments", 1 }, { "droppedSegments", 1 },
                                                     { "lostOnlyTheEnd", true }, { "tailFinalizeFailed", true } }));

    // Dismissing the notice forgets it.
    fixture.recorder->salvage().acknowledgeSalvagedSegmentRescueNotice(rescued);
    EXPECT_FALSE(session.salvagedSegmentRescueNotice);
}

TEST(ScreenRecorderSalvageTests, ADamagedMiddleSegmentIsFoundByValidationAndItsSpanPlacedAfterTheFirst)
{
    SalvageFixture fixture;
    const auto segments = fixture.own({ "Recording_1.mov", "broken_2.mov", "Recording_3.mov" }, { 2, -1, 4 });
    const auto plan = fixture.plan();
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->salvage.lostOnlyTheEnd);
    // Without a timing the dropped segment leaves a span of no length at its place.
    EXPECT_EQ(plan->cut.droppedSpans, (std::vector<RecordingTimelineCut::Span> { { 2, 2 } }));
    const auto errors = fixture.lines(LogLevel::error);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Stop: segment 1 of 3 is unusable — <private>"), errors.end());

    fixture.recorder->salvage().commitSegmentSalvage(*plan, false);
    const auto& session = fixture.recorder->recordingOutputSession();
    EXPECT_EQ(session.segmentURLs, (RecordingURLs { segments[0], segments[2] }));
    ASSERT_TRUE(session.salvagedSegmentRescueNotice);
    EXPECT_EQ(session.segmentLossNotice,
        "Part of the recording may be missing. The damaged part was saved in " + session.salvagedSegmentRescueNotice->directoryURL.string() + ".");
    EXPECT_EQ(fixture.cuts.size(), 1u);
}

TEST(ScreenRecorderSalvageTests, NothingIsPlannedForOneSegmentAllGoodOrAllDamaged)
{
    struct Case {
        const char* name;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases {
        { "one segment", { "broken_1.mov" } },
        { "all usable", { "Recording_1.mov", "Recording_2.mov" } },
        { "all damaged", { "broken_1.mov", "broken_2.mov" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SalvageFixture fixture;
        fixture.own(testCase.names, std::vector<double>(testCase.names.size(), 1));
        const auto timings = fixture.recorder->recordingOutputSession().segmentTimings;
        EXPECT_FALSE(fixture.plan());
        EXPECT_EQ(fixture.recorder->recordingOutputSession().segmentTimings, timings);
        EXPECT_TRUE(fixture.cuts.empty());
    }
}

TEST(ScreenRecorderSalvageTests, TheLossTextsNameTheRescueFolderWhenThereIsOne)
{
    struct Case {
        bool lostOnlyTheEnd;
        std::optional<std::filesystem::path> savedIn;
        std::string expected;
    };
    const std::vector<Case> cases {
        { false, std::nullopt, "Part of the recording may be missing." },
        { true, std::nullopt, "The end of the recording may be missing." },
        { false, "/data/Rescued/one", "Part of the recording may be missing. The damaged part was saved in /data/Rescued/one." },
        { true, "/data/Rescued/two", "The end of the recording may be missing. The damaged part was saved in /data/Rescued/two." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        EXPECT_EQ(segmentLossNoticeMessage(testCase.lostOnlyTheEnd, testCase.savedIn), testCase.expected);
    }
}

TEST(ScreenRecorderSalvageTests, TheMergeNeedsTheSegmentsSizeAndAMarginOrTheSegmentsAreRescued)
{
    EXPECT_EQ(requiredMergeCapacity(100'000'000), 132'000'000);
    EXPECT_EQ(requiredMergeCapacity(3'200'000'000), 3'232'000'000);
    EXPECT_EQ(requiredMergeCapacity(5'000'000'000), 5'050'000'000);

    SalvageFixture fixture;
    const auto segments = fixture.own({ "Recording_1.mov", "Recording_2.mov" }, { 1, 1 });
    const auto output = fixture.recordingsFolder() / "Recording_Merged_x.mov";
    const auto required = requiredMergeCapacity(
        static_cast<std::int64_t>(std::filesystem::file_size(segments[0]) + std::filesystem::file_size(segments[1])));
    for (const std::optional<std::int64_t> capacity : { std::optional<std::int64_t>(), std::optional<std::int64_t>(required) }) {
        fixture.mergeCapacity = capacity;
        EXPECT_NO_THROW(fixture.recorder->salvage().requireMergeCapacity(segments, output));
    }
    EXPECT_EQ(fixture.recorder->recordingOutputSession().segmentURLs, segments);

    fixture.mergeCapacity = required - 1;
    fixture.recorder->recordingOutputSession().didRecordPartialFailure = true;
    try {
        fixture.recorder->salvage().requireMergeCapacity(segments, output);
        FAIL() << "a shortfall must refuse the merge";
    } catch (const std::exception& error) {
        EXPECT_EQ(errorDescription(error), "There isn’t enough free disk space to combine the recording, so its parts were kept as separate files.");
    }
    const auto& session = fixture.recorder->recordingOutputSession();
    EXPECT_TRUE(session.segmentURLs.empty());
    EXPECT_TRUE(ScreenRecorderFixture::journaledURLs(*fixture.recorder).empty());
    EXPECT_FALSE(session.didRecordPartialFailure);
    ASSERT_TRUE(session.latestRescueNotice);
    EXPECT_EQ(session.latestRescueNotice->manifest.context, RecordingRescueContext::stopInsufficientMergeSpace);
    EXPECT_FALSE(std::filesystem::exists(segments[0]));
    EXPECT_FALSE(std::filesystem::exists(segments[1]));
    EXPECT_EQ(fixture.breadcrumbs.back().first, "recording.merge: insufficient space");
}

TEST(ScreenRecorderSalvageTests, AcknowledgingAnotherNoticeLeavesTheStoredOne)
{
    SalvageFixture fixture;
    const RecordingRescueNotice stored { fixture.folder / "stored", {} };
    const RecordingRescueNotice other { fixture.folder / "other", {} };
    fixture.recorder->recordingOutputSession().salvagedSegmentRescueNotice = stored;
    fixture.recorder->salvage().acknowledgeSalvagedSegmentRescueNotice(other);
    EXPECT_EQ(fixture.recorder->recordingOutputSession().salvagedSegmentRescueNotice, stored);
}

}
}
