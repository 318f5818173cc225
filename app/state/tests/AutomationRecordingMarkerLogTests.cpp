#include "app/state/AutomationRecordingMarkerLog.h"

#include "app/model/recording/RecordingTimelineCut.h"

#include <gtest/gtest.h>
#include <limits>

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
