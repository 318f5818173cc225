#include "app/model/recording/CursorTimelineMapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace kestrovane {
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

}
}
