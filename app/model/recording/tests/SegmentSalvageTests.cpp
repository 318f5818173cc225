#include "app/model/recording/RecordedHostTimeFilter.h"
#include "app/model/recording/RecordedSegmentTiming.h"
#include "app/model/recording/RecordingSegmentSalvage.h"
#include "app/model/recording/RecordingTimelineCut.h"
#include "tests/support/NonFiniteNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace segmentSalvageTests {

using namespace kestrovane;

namespace {

Url segment(const char* name)
{
    return Url::fileUrl(std::string("/recordings/") + name + ".mov");
}

CursorVideoSegmentTiming timing(double first, double last, double duration)
{
    return { first, last, duration, {} };
}

using test::notANumber;
using test::infinity;

}

TEST(RecordingSegmentSalvage, KeepsTheUsableSegmentsInOrder)
{
    const auto a = segment("a"), b = segment("b"), c = segment("c"), x = segment("x");
    struct Case {
        const char* name;
        std::vector<Url> segments;
        std::unordered_set<Url> unusable;
        std::optional<RecordingSegmentSalvage> plan;
    };
    const std::vector<Case> cases {
        { "one segment", { a }, { a }, std::nullopt },
        { "nothing unusable", { a, b, c }, {}, std::nullopt },
        { "everything unusable", { a, b }, { a, b }, std::nullopt },
        { "lost the last", { a, b, c }, { c }, RecordingSegmentSalvage { { a, b }, { c }, true } },
        { "lost the last two", { a, b, c }, { b, c }, RecordingSegmentSalvage { { a }, { b, c }, true } },
        { "lost a middle one", { a, b, c }, { b }, RecordingSegmentSalvage { { a, c }, { b }, false } },
        { "lost the first", { a, b, c }, { a }, RecordingSegmentSalvage { { b, c }, { a }, false } },
        { "unusable URL outside the list", { a, b }, { b, x }, RecordingSegmentSalvage { { a }, { b }, true } },
        { "only an outside URL", { a, b }, { x }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(RecordingSegmentSalvage::plan(testCase.segments, testCase.unusable), testCase.plan);
    }
}

TEST(RecordingTimelineCut, LaysTheSegmentsEndToEnd)
{
    using Cut = RecordingTimelineCut;
    struct Case {
        const char* name;
        std::vector<Cut::Segment> segments;
        std::vector<Cut::Span> spans;
        double keptDuration;
        bool endsWithDropped;
    };
    const std::vector<Case> cases {
        { "no segments", {}, {}, 0, false },
        { "a dropped middle", { { false, 2.0 }, { true, 3.0 }, { false, 1.0 } }, { { 2, 5 } }, 3, false },
        { "a dropped segment without duration", { { true, std::nullopt } }, { { 0, 0 } }, 0, true },
        { "a negative duration counts as zero", { { false, -1.0 }, { true, 2.0 } }, { { 0, 2 } }, 0, true },
        { "a NaN duration counts as zero", { { false, notANumber }, { true, 2.0 }, { false, 0.5 } }, { { 0, 2 } }, 0.5, false },
        { "two dropped spans", { { true, 1.0 }, { false, 2.0 }, { true, 0.5 } }, { { 0, 1 }, { 3, 3.5 } }, 2, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Cut cut(testCase.segments);
        EXPECT_EQ(cut.droppedSpans, testCase.spans);
        EXPECT_DOUBLE_EQ(cut.keptDuration, testCase.keptDuration);
        EXPECT_EQ(cut.endsWithDroppedSegment, testCase.endsWithDropped);
    }
}

TEST(RecordedHostTimeFilter, KeepsTimesOfKeptSegmentsOutsideTheDroppedInteriors)
{
    const auto filter = RecordedHostTimeFilter::make({ timing(40, 50, 10), timing(10, 20, 10) }, { timing(20, 30, 10) });
    ASSERT_TRUE(filter.has_value());
    EXPECT_EQ(*filter, (RecordedHostTimeFilter { 10, 50, { { 20, 30 } } }));
    struct Case {
        double hostTime;
        bool kept;
    };
    for (const auto& [hostTime, kept] : std::vector<Case> {
             { 25, false }, { 20, true }, { 30, true }, { 50.0000005, true }, { 9.9999995, true }, { 51, false },
             { 9, false }, { 50.000002, false }, { notANumber, false }, { 15, true } }) {
        SCOPED_TRACE(hostTime);
        EXPECT_EQ(filter->keeps(hostTime), kept);
    }
}

TEST(RecordedHostTimeFilter, LeavesOutTimingsThatDoNotCount)
{
    EXPECT_EQ(RecordedHostTimeFilter::make({ timing(20, 10, 5) }, {}), std::nullopt);
    EXPECT_EQ(RecordedHostTimeFilter::make({}, { timing(1, 2, 1) }), std::nullopt);
    EXPECT_EQ(RecordedHostTimeFilter::make({ timing(notANumber, 2, 1), timing(1, infinity, 1), timing(1, 2, -1) }, {}), std::nullopt);

    const auto filter = RecordedHostTimeFilter::make({ timing(20, 10, 5), timing(1, 2, 1) },
        { timing(3, 4, infinity), timing(5, 6, 1), timing(8, 7, 1) });
    EXPECT_EQ(filter, (RecordedHostTimeFilter { 1, 2, { { 5, 6 } } }));
}

TEST(RecordedSegmentTiming, ComparesFrameTimingsToo)
{
    RecordedSegmentTiming first { segment("a"), CursorVideoSegmentTiming { 1, 2, 1, { { 1.0, 0.0 } } } };
    auto second = first;
    EXPECT_EQ(first, second);
    second.timing->frameTimings[0].timelineSeconds = 0.5;
    EXPECT_NE(first, second);
    EXPECT_NE(first, (RecordedSegmentTiming { segment("a"), std::nullopt }));
}

}
