#include "app/model/recording/CursorTimelineMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace kestrovane::cursorTimelineMapperTests {
namespace {

using Times = std::vector<std::optional<double>>;

TEST(CursorTimelineMapper, HostTimesMapIntoTheirSegmentAfterTheEarlierDurations)
{
    const std::vector<CursorVideoSegmentTiming> segments { { 10, 12, 2, {} }, { 20, 22, 4, { { 20, 0 }, { 21, 1 }, { 22, 4 } } },
        { NAN, 1, 1, {} } };
    EXPECT_EQ(CursorTimelineMapper::timelineSeconds({ 11, 15, 20, 21.5, 30 }, segments), (Times { 1, std::nullopt, 2, 4.5, std::nullopt }));
    EXPECT_TRUE(CursorTimelineMapper::timelineSeconds({}, segments).empty());
    // No usable segment: offsets from the first time, never below 0.
    EXPECT_EQ(CursorTimelineMapper::timelineSeconds({ 5, 7, 4 }, {}), (Times { 0, 2, 0 }));
    // Every time far past the segments: aligned so that the first meets the first segment's start.
    EXPECT_EQ(CursorTimelineMapper::timelineSeconds({ 500, 501 }, { { 10, 12, 2, {} } }), (Times { 0, 1 }));
}

TEST(CursorTimelineMapper, RenderableSamplesHoldThePositionAtASegmentStartAndSkipGaps)
{
    const std::vector<CursorVideoSegmentTiming> segments { { 10, 12, 2, {} }, { 20, 22, 2, {} } };
    const std::vector<HostTimeCursorSample> samples { { 9, 0.1, 0.1 }, { 11, 0.2, 0.2 }, { 15, 0.3, 0.3 }, { 21, 0.4, 0.4 } };
    const auto result = CursorTimelineMapper::makeRenderableSamples(samples, segments);
    std::vector<std::pair<double, double>> pairs;
    for (const auto& sample : result)
        pairs.push_back({ sample.timestamp, sample.x });
    EXPECT_EQ(pairs, (std::vector<std::pair<double, double>> { { 0, 0.1 }, { 1, 0.2 }, { 2, 0.3 }, { 3, 0.4 } }));

    const auto relative = CursorTimelineMapper::makeRenderableSamples(samples, {});
    ASSERT_EQ(relative.size(), 4u);
    EXPECT_EQ(relative[3].timestamp, 12);
    EXPECT_TRUE(CursorTimelineMapper::makeRenderableSamples({}, segments).empty());
}

std::vector<std::pair<double, double>> timesAndX(const std::vector<CursorSample>& samples)
{
    std::vector<std::pair<double, double>> pairs;
    for (const auto& sample : samples)
        pairs.push_back({ sample.timestamp, sample.x });
    return pairs;
}

TEST(CursorTimelineMapper, ASegmentWithoutFramesMapsLinearlyOntoItsDuration)
{
    const std::vector<CursorVideoSegmentTiming> segments { { 10, 12, 2, {} } };
    EXPECT_EQ(CursorTimelineMapper::timelineSeconds({ 11, 12, 12.5 }, segments), (Times { 1.0, 2.0, std::nullopt }));
    // A segment with no span puts every time inside it at its start.
    EXPECT_EQ(CursorTimelineMapper::timelineSeconds({ 10 }, { { 10, 10, 3, {} } }), (Times { 0.0 }));
}

TEST(CursorTimelineMapper, FramesAreFoundByBisectionAndInterpolated)
{
    struct Case {
        const char* name;
        std::vector<CursorVideoFrameTiming> frames;
        double hostTime;
        double expected;
    };
    const std::vector<Case> cases {
        { "one frame gives its time", { { 10.5, 0.25 } }, 11.5, 0.25 },
        { "before the first frame", { { 10.5, 0.1 }, { 11.5, 1.1 } }, 10.2, 0.1 },
        { "after the last frame", { { 10.5, 0.1 }, { 11.5, 1.1 } }, 11.9, 1.1 },
        { "between two frames", { { 10.5, 0.1 }, { 11.5, 1.1 } }, 11.0, 0.6 },
        { "frames given out of order", { { 11.5, 1.1 }, { 10.5, 0.1 } }, 11.0, 0.6 },
        { "frames sharing a display time give the first of them", { { 10.5, 0.1 }, { 11, 0.4 }, { 11, 0.7 }, { 11.5, 1.1 } }, 11.0, 0.4 },
        { "negative and non-finite frames are ignored", { { 10.5, 0.1 }, { 10.8, -1 }, { NAN, 0.5 }, { 11.5, 1.1 } }, 11.0, 0.6 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto result = CursorTimelineMapper::timelineSeconds({ testCase.hostTime }, { { 10, 12, 2, testCase.frames } });
        ASSERT_EQ(result.size(), 1u);
        ASSERT_TRUE(result[0].has_value());
        EXPECT_NEAR(*result[0], testCase.expected, 1e-9);
    }
}

TEST(CursorTimelineMapper, SamplesBetweenSegmentsAreDroppedWithACarryIn)
{
    const std::vector<CursorVideoSegmentTiming> segments { { 10, 12, 2, {} }, { 20, 23, 3, {} } };
    const std::vector<HostTimeCursorSample> samples { { 11, 0.1, 0 }, { 15, 0.5, 0 }, { 21, 0.7, 0 } };
    EXPECT_EQ(timesAndX(CursorTimelineMapper::makeRenderableSamples(samples, segments)),
        (std::vector<std::pair<double, double>> { { 1, 0.1 }, { 2, 0.5 }, { 3, 0.7 } }));
    // Given out of order, the segments still accumulate in host-time order.
    EXPECT_EQ(CursorTimelineMapper::makeRenderableSamples(samples, { segments[1], segments[0] }),
        CursorTimelineMapper::makeRenderableSamples(samples, segments));
    EXPECT_EQ(CursorTimelineMapper::timelineSeconds({ 11, 15, 21 }, { segments[1], segments[0] }), (Times { 1, std::nullopt, 3 }));
}

TEST(CursorTimelineMapper, ASampleHalfAMicrosecondEarlyIsInsideItsSegment)
{
    const std::vector<HostTimeCursorSample> samples { { 5, 0.1, 0 }, { 9.9999995, 0.2, 0 }, { 11, 0.3, 0 } };
    const auto result = CursorTimelineMapper::makeRenderableSamples(samples, { { 10, 12, 2, {} } });
    EXPECT_EQ(timesAndX(result), (std::vector<std::pair<double, double>> { { 0, 0.2 }, { 1, 0.3 } }));
}

TEST(CursorTimelineMapper, FarAwayTimesAreAlignedToTheFirstFrame)
{
    const std::vector<CursorVideoSegmentTiming> segments { { 5000, 5010, 10, {} } };
    const std::vector<HostTimeCursorSample> far { { 1000, 0.1, 0 }, { 1004, 0.2, 0 }, { 1010, 0.3, 0 } };
    EXPECT_EQ(timesAndX(CursorTimelineMapper::makeRenderableSamples(far, segments)),
        (std::vector<std::pair<double, double>> { { 0, 0.1 }, { 4, 0.2 }, { 10, 0.3 } }));
    EXPECT_EQ(CursorTimelineMapper::timelineSeconds({ 1000, 1004 }, segments), (Times { 0, 4 }));

    // Ending half a second before the first frame is no mismatch: only the carry-in of the last position.
    const std::vector<HostTimeCursorSample> early { { 4990, 0.1, 0 }, { 4999.5, 0.4, 0 } };
    const std::vector<CursorVideoSegmentTiming> two { segments[0], { 6000, 6001, 1, {} } };
    EXPECT_EQ(timesAndX(CursorTimelineMapper::makeRenderableSamples(early, two)),
        (std::vector<std::pair<double, double>> { { 0, 0.4 }, { 10, 0.4 } }));
}

TEST(CursorTimelineMapper, MappedTimestampsNeverDecrease)
{
    // The second frame's time lies before the first's: the later sample keeps the earlier timestamp.
    const std::vector<CursorVideoSegmentTiming> segments { { 10, 12, 2, { { 10, 1.0 }, { 11, 0.5 }, { 12, 2 } } } };
    const auto result = CursorTimelineMapper::makeRenderableSamples({ { 10, 0.1, 0 }, { 11, 0.2, 0 }, { 12, 0.3, 0 } }, segments);
    EXPECT_EQ(timesAndX(result), (std::vector<std::pair<double, double>> { { 1.0, 0.1 }, { 1.0, 0.2 }, { 2, 0.3 } }));
}

TEST(CursorTimelineMapper, KeystrokeTimesInAPauseAreAbsentAndRelativeWithoutSegments)
{
    const std::vector<CursorVideoSegmentTiming> segments { { 10, 12, 2, {} }, { 20, 23, 3, {} } };
    EXPECT_EQ(CursorTimelineMapper::timelineSeconds({ 11, 16, 22 }, segments), (Times { 1, std::nullopt, 4 }));
    EXPECT_EQ(CursorTimelineMapper::timelineSeconds({ 11, 16, 22 }, {}), (Times { 0, 5, 11 }));
    // Invalid segments are no segments at all.
    EXPECT_EQ(CursorTimelineMapper::timelineSeconds({ 11, 16 }, { { 12, 10, 1, {} }, { 1, 2, -1, {} }, { 1, INFINITY, 1, {} } }),
        (Times { 0, 5 }));
}

}
}
