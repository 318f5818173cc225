#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include "app/model/captions/CaptionAudioPosition.h"
#include "app/model/captions/CaptionOperationError.h"
#include "app/model/captions/CaptionTimelineMapper.h"

#include <limits>

namespace kestrovane::captionAudioPositionTests {
namespace {

using OperationKind = CaptionOperationError::Kind;

TEST(CaptionAudioPositionTest, TheLaterClipWinsAtABoundary)
{
    auto first = testClip(0, 5);
    auto second = testClip(8, 12);
    auto map = straightAudioMap(20);
    auto atCut = CaptionTimelineMapper::audioPosition(5, map, { first, second });
    ASSERT_TRUE(atCut);
    EXPECT_EQ(atCut->time, 8);
    EXPECT_EQ(atCut->continuousRange, timeRange(8, 12));
    auto inside = CaptionTimelineMapper::audioPosition(2.5, map, { first, second });
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->time, 2.5);
    EXPECT_EQ(inside->continuousRange, timeRange(0, 5));
    EXPECT_FALSE(CaptionTimelineMapper::audioPosition(9, map, { first, second }));
    EXPECT_FALSE(CaptionTimelineMapper::audioPosition(0, map, {}));
}

TEST(CaptionAudioPositionTest, ASplitWithoutTrimmingIsOneRunAcrossSpeeds)
{
    auto position = CaptionTimelineMapper::audioPosition(6, straightAudioMap(20), { testClip(0, 5), testClip(5, 10, 2, 5) });
    ASSERT_TRUE(position);
    EXPECT_EQ(position->time, 7);
    EXPECT_EQ(position->continuousRange, timeRange(0, 10));
}

TEST(CaptionAudioPositionTest, BadDisplayTimesAreRefused)
{
    for (double time : { -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() }) {
        SCOPED_TRACE(time);
        EXPECT_EQ(operationFailure([&] { CaptionTimelineMapper::audioPosition(time, straightAudioMap(), {}); }), OperationKind::invalidTime);
    }
    EXPECT_NO_THROW(CaptionTimelineMapper::audioPosition(-0.0, straightAudioMap(), {}));
}

TEST(CaptionAudioPositionTest, InsertionRangesNeedRoomForAShortCaption)
{
    auto at = [](double time) { return CaptionAudioPosition { time, timeRange(0, 10) }; };
    EXPECT_EQ(operationFailure([&] { at(9.75).insertionRange(2); }), OperationKind::captionTooShort);
    EXPECT_EQ(at(9.7).insertionRange(2), timeRange(9.7, 10));
    EXPECT_EQ(at(5).insertionRange(2), timeRange(5, 7));
    for (double duration : { 0.0, -1.0, std::numeric_limits<double>::infinity() }) {
        SCOPED_TRACE(duration);
        EXPECT_EQ(operationFailure([&] { at(5).insertionRange(duration); }), OperationKind::invalidTime);
    }
}

}
}
