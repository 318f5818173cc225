#include "app/automation/ledgers/AutomationRecordingMarkerLog.h"

#include "app/model/recording/RecordingTimelineCut.h"

#include <gtest/gtest.h>
#include <limits>

namespace automationRecordingMarkerLogTests {

using namespace kestrovane;

namespace {

RecordingTimelineCut cut(std::vector<RecordingTimelineCut::Span> spans, double kept, bool endsDropped)
{
    RecordingTimelineCut result;
    result.droppedSpans = std::move(spans);
    result.keptDuration = kept;
    result.endsWithDroppedSegment = endsDropped;
    return result;
}

}

TEST(AutomationRecordingMarkerLog, MarkersMoveOntoTheKeptTimelineOrAreDropped)
{
    constexpr double edge = AutomationRecordingMarkerLog::edgeTolerance;
    // Kept 0-4, dropped 4-6, kept 6-10, dropped 10-12: 8 seconds kept.
    const auto middle = cut({ { 4, 6 }, { 10, 12 } }, 8, false);
    const auto droppedEnd = cut({ { 4, 6 }, { 10, 12 } }, 8, true);
    struct Case {
        const char* name;
        double at;
        const RecordingTimelineCut& cut;
        std::optional<double> placed;
    };
    const Case cases[] = {
        { "before every span", 1, middle, 1 },
        { "on a span's start", 4, middle, 4 },
        { "just inside a span's start", 4 + edge, middle, 4 },
        { "well inside a span", 5, middle, std::nullopt },
        { "just inside a span's end", 6 - edge, middle, 4 },
        { "on a span's end", 6, middle, 4 },
        { "between the spans", 8, middle, 6 },
        { "inside the last span, which is not the end", 11, middle, std::nullopt },
        { "near the last span's end, which is not the end", 12 - edge, middle, 8 },
        { "near the end of a recording that ends dropped", 12 - edge, droppedEnd, std::nullopt },
        { "near the start of the dropped end", 10 + edge, droppedEnd, 8 },
        { "past the kept length", 20, middle, 8 },
        { "past the kept length of a recording that ends dropped", 20, droppedEnd, std::nullopt },
        { "not finite", std::numeric_limits<double>::quiet_NaN(), middle, std::nullopt },
        { "infinite", std::numeric_limits<double>::infinity(), middle, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationRecordingMarkerLog log;
        log.markers = { { testCase.at, "mark", std::nullopt } };
        log.applyTimelineCut(testCase.cut);
        if (!testCase.placed) {
            EXPECT_TRUE(log.markers.empty());
            continue;
        }
        ASSERT_EQ(log.markers.size(), 1u);
        EXPECT_NEAR(log.markers[0].at, *testCase.placed, 1e-9);
        EXPECT_EQ(log.markers[0].label, "mark");
    }
}

TEST(AutomationRecordingMarkerLog, KeptMarkersKeepTheirOrderLabelsAndClocks)
{
    AutomationRecordingMarkerLog log;
    const Iso8601::Instant wallClock {};
    log.markers = { { 9, "late", wallClock }, { 5, "dropped", std::nullopt }, { 1, std::nullopt, std::nullopt } };
    log.applyTimelineCut(cut({ { 4, 6 } }, 8, false));
    EXPECT_EQ(log.markers, (std::vector<ProjectMarker> { { 7, "late", wallClock }, { 1, std::nullopt, std::nullopt } }));
}

TEST(AutomationRecordingMarkerLog, WorkedCutsMapEachMarkerOrDropIt)
{
    struct Case {
        const char* name;
        RecordingTimelineCut cut;
        std::vector<double> at;
        std::vector<std::optional<double>> placed;
    };
    const std::optional<double> dropped;
    const Case cases[] = {
        { "one dropped span in the middle", cut({ { 2, 4 } }, 8, false), { 1, 2, 2.03, 3, 3.98, 4, 5, 10.5 },
            { 1, 2, 2, dropped, 2, 2, 3, 8 } },
        { "two dropped spans, the last one ending the recording", cut({ { 2, 4 }, { 8, 10 } }, 6, true), { 3.98, 8.02, 9.98, 10, 10.03, 10.05 },
            { 2, 6, dropped, 6, 6, dropped } },
        { "no dropped span clamps to the kept length", cut({}, 5, false), { 0, 4.5, 5, 7 }, { 0, 4.5, 5, 5 } },
        { "no dropped span, ending dropped, keeps only what lies within the tolerance", cut({}, 5, true), { 5.02, 5.04 }, { 5, dropped } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationRecordingMarkerLog log;
        std::vector<ProjectMarker> expected;
        for (std::size_t index = 0; index < testCase.at.size(); ++index) {
            const std::string label = "m" + std::to_string(index);
            log.markers.push_back({ testCase.at[index], label, std::nullopt });
            if (testCase.placed[index])
                expected.push_back({ *testCase.placed[index], label, std::nullopt });
        }
        log.applyTimelineCut(testCase.cut);
        ASSERT_EQ(log.markers.size(), expected.size());
        for (std::size_t index = 0; index < expected.size(); ++index) {
            EXPECT_EQ(log.markers[index].label, expected[index].label);
            EXPECT_NEAR(log.markers[index].at, expected[index].at, 1e-9);
        }
    }
}

TEST(AutomationRecordingMarkerLog, LabelsAreTrimmedAndLimitedInScalars)
{
    using Failure = AutomationRecordingMarkerLog::Failure;
    // "é" is one scalar of two bytes: the limit counts scalars, not bytes.
    std::string longest;
    for (int index = 0; index < 120; ++index)
        longest += "\xC3\xA9";
    struct Case {
        const char* name;
        std::optional<std::string> label;
        std::optional<std::string> normalized;
        bool tooLong = false;
    };
    const Case cases[] = {
        { "no label", std::nullopt, std::nullopt },
        { "spaces only", "   ", std::nullopt },
        { "line breaks and tabs only", "\n\t \r\n", std::nullopt },
        { "trimmed at both ends", "  intro \n", "intro" },
        { "an inner tab is kept", "before\tafter", "before\tafter" },
        { "120 scalars", longest, longest },
        { "120 scalars inside spaces", "  " + longest + "  ", longest },
        { "121 scalars", longest + "x", std::nullopt, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.tooLong) {
            try {
                AutomationRecordingMarkerLog::normalizedLabel(testCase.label);
                ADD_FAILURE() << "a label over the limit passed";
            } catch (const Failure& failure) {
                EXPECT_EQ(failure, Failure(Failure::Case::labelTooLong, 120));
            }
            continue;
        }
        EXPECT_EQ(AutomationRecordingMarkerLog::normalizedLabel(testCase.label), testCase.normalized);
    }
}

TEST(AutomationRecordingMarkerLog, AppendStoresTheMarkerWithItsTimeClampedToZero)
{
    const Iso8601::Instant placed = Iso8601::Instant {} + std::chrono::seconds(1'700'000'000);
    struct Case {
        const char* name;
        double at;
        double stored;
    };
    const Case cases[] = {
        { "a time within the recording", 2.5, 2.5 },
        { "zero", 0, 0 },
        { "negative", -1, 0 },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), 0 },
        { "infinite", std::numeric_limits<double>::infinity(), 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationRecordingMarkerLog log;
        const auto marker = log.append(std::string(" chapter "), testCase.at, placed);
        const ProjectMarker expected { testCase.stored, "chapter", placed };
        EXPECT_EQ(marker, expected);
        EXPECT_EQ(log.markers, std::vector<ProjectMarker> { expected });
    }
}

TEST(AutomationRecordingMarkerLog, AFullLogRefusesBeforeLookingAtTheLabel)
{
    using Failure = AutomationRecordingMarkerLog::Failure;
    AutomationRecordingMarkerLog log;
    for (int index = 0; index < 199; ++index)
        log.append(std::nullopt, index, Iso8601::Instant {});
    // A label that is too long fails as such while there is room, and leaves the log as it was.
    const auto beforeFailure = log;
    EXPECT_THROW(log.append(std::string(121, 'x'), 1, Iso8601::Instant {}), Failure);
    EXPECT_EQ(log, beforeFailure);

    log.append(std::string("last"), 199, Iso8601::Instant {});
    ASSERT_EQ(log.markers.size(), 200u);
    const auto full = log;
    for (const auto& label : { std::optional<std::string>("fine"), std::optional<std::string>(std::string(121, 'x')) }) {
        try {
            log.append(label, 1, Iso8601::Instant {});
            ADD_FAILURE() << "a full log took a marker";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure, Failure(Failure::Case::tooManyMarkers, 200));
            EXPECT_EQ(failure.code(), "too_many_markers");
        }
        EXPECT_EQ(log, full);
    }
}

}
