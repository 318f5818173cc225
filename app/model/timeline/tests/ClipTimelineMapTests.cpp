#include "app/model/timeline/ClipTimelineMap.h"

#include <gtest/gtest.h>

namespace clipTimelineMapTests {

using namespace kestrovane;

namespace {

Clip clip(double sourceStart, double sourceEnd, double speed)
{
    Clip result;
    result.id = Uuid::random();
    result.sourceStart = sourceStart;
    result.sourceEnd = sourceEnd;
    result.speedMultiplier = speed;
    return result;
}

}

TEST(ClipTimelineMap, DisplayStartsFollowEachClipsSpeed)
{
    ClipTimelineMap map({ clip(0, 4, 1), clip(4, 6, 2), clip(6, 12, 0.5) });
    ASSERT_EQ(map.entries.size(), 3u);
    EXPECT_EQ(map.entries[0].displayStart, 0);
    EXPECT_EQ(map.entries[1].displayStart, 4);
    EXPECT_EQ(map.entries[2].displayStart, 5);
}

TEST(ClipTimelineMap, LooksUpSourceTimesHalfOpen)
{
    ClipTimelineMap map({ clip(0, 4, 1), clip(10, 12, 2) });
    struct Case {
        double source;
        std::optional<double> display;
    };
    const Case cases[] = {
        { 0, 0.0 },
        { 3.5, 3.5 },
        { 4, std::nullopt },
        { 7, std::nullopt },
        { 10, 4.0 },
        { 11, 4.5 },
        { 12, std::nullopt },
        { -1, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.source);
        EXPECT_EQ(map.displayTime(testCase.source), testCase.display);
    }
}

TEST(ClipTimelineMap, TouchingClipsGiveTheBoundaryToTheLaterClip)
{
    ClipTimelineMap map({ clip(0, 4, 1), clip(4, 8, 2) });
    EXPECT_EQ(map.displayTime(4), 4.0);
    EXPECT_EQ(map.displayTime(8), std::nullopt);
}

TEST(ClipTimelineMap, ZeroSpeedDividesByTheMinimumInsteadOfFailing)
{
    ClipTimelineMap map({ clip(0, 1, 0), clip(1, 2, 1) });
    EXPECT_DOUBLE_EQ(map.entries[1].displayStart, 10000);
    EXPECT_DOUBLE_EQ(*map.displayTime(0.5), 5000);
}

TEST(ClipTimelineMap, EmptyListHasNoDisplayTimes)
{
    ClipTimelineMap map({});
    EXPECT_TRUE(map.entries.empty());
    EXPECT_EQ(map.displayTime(0), std::nullopt);
}

}
