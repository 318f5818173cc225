#include "app/ui/editor/timeline/TimelineSplitTargets.h"
#include "app/ui/editor/timeline/ClipTrimRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane::TimelineSplitTargetsTests {

using namespace TimelineSplitTargets;

Clip clipOf(double start, double sourceStart, double sourceLength, double speed = 1)
{
    Clip clip;
    clip.id = Uuid::random();
    clip.startTime = start;
    clip.endTime = start + sourceLength;
    clip.sourceStart = sourceStart;
    clip.sourceEnd = sourceStart + sourceLength;
    clip.availableStart = clip.sourceStart;
    clip.availableEnd = clip.sourceEnd;
    clip.speedMultiplier = speed;
    return clip;
}

ZoomSpan spanOver(double start, double end)
{
    ZoomSpan span;
    span.id = Uuid::random();
    span.startTime = start;
    span.endTime = end;
    return span;
}

// Where the cut lands, or none: the clip's index, the bar and the cut.
struct Expected {
    std::size_t clip = 0;
    double x = 0;
    double width = 0;
    double time = 0;
};

void expectTarget(const std::optional<SplitTrackTarget>& target, const std::vector<Clip>& clips, const std::optional<Expected>& expected,
    double pixelsPerSecond)
{
    ASSERT_EQ(target.has_value(), expected.has_value());
    if (!expected)
        return;
    EXPECT_EQ(target->id, clips[expected->clip].id);
    EXPECT_DOUBLE_EQ(target->x, expected->x);
    EXPECT_DOUBLE_EQ(target->width, expected->width);
    EXPECT_DOUBLE_EQ(target->time, expected->time);
    EXPECT_DOUBLE_EQ(target->cutX, expected->time * pixelsPerSecond);
}

TEST(TimelineSplitTargets, ACutNeedsEnoughSourceOnBothSides)
{
    const std::vector<Clip> short_ { clipOf(0, 0, 0.5) };
    const std::vector<Clip> second { clipOf(0, 0, 1) };
    const std::vector<Clip> doubled { clipOf(0, 4, 2, 2) };
    const std::vector<Clip> two { clipOf(0, 0, 10), clipOf(10, 10, 10) };
    struct Case {
        const char* name;
        const std::vector<Clip>& clips;
        double time;
        std::optional<Expected> expected;
    };
    const std::vector<Case> cases {
        { "a clip shorter than the minimum", short_, 0.25, std::nullopt },
        { "inside the margins at speed 1", second, 0.5, Expected { 0, 0, 10, 0.5 } },
        { "on the start margin at speed 1", second, 0.3, Expected { 0, 0, 10, 0.3 } },
        { "before the start margin at speed 1", second, 0.29, std::nullopt },
        { "after the end margin at speed 1", second, 0.71, std::nullopt },
        // At speed 2 the 0.3 s of source are 0.15 s on the timeline.
        { "inside the start margin at speed 2", doubled, 0.16, Expected { 0, 0, 10, 0.16 } },
        { "before the start margin at speed 2", doubled, 0.14, std::nullopt },
        { "inside the end margin at speed 2", doubled, 0.84, Expected { 0, 0, 10, 0.84 } },
        { "after the end margin at speed 2", doubled, 0.86, std::nullopt },
        { "the border of two clips belongs to the first", two, 10, std::nullopt },
        { "the second clip's bar follows the first", two, 15, Expected { 1, 100, 100, 15 } },
        { "beyond every clip", two, 25, std::nullopt },
        { "before the timeline", two, -1, std::nullopt },
        { "a time that is not a number", two, std::nan(""), std::nullopt },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        expectTarget(atTimelineTime(item.clips, item.time, 10), item.clips, item.expected, 10);
    }
}

TEST(TimelineSplitTargets, WhilePausedThePlayheadNearThePointerWins)
{
    const std::vector<Clip> clips { clipOf(0, 0, 10) };
    struct Case {
        const char* name;
        double x;
        double playhead;
        bool isPlaying;
        std::optional<Expected> expected;
    };
    const std::vector<Case> cases {
        { "paused, 7 points from the playhead", 57, 5, false, Expected { 0, 0, 100, 5 } },
        { "paused, 7 points before the playhead", 43, 5, false, Expected { 0, 0, 100, 5 } },
        { "paused, 7.5 points from the playhead", 57.5, 5, false, Expected { 0, 0, 100, 5.75 } },
        { "playing, 7 points from the playhead", 57, 5, true, Expected { 0, 0, 100, 5.7 } },
        { "paused at a playhead that allows no cut", 7, 0.1, false, Expected { 0, 0, 100, 0.7 } },
        { "paused, the pointer too near the clip's start", 2, 0.1, false, std::nullopt },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        expectTarget(underPointer(clips, { item.x, 10, item.playhead, item.isPlaying }), clips, item.expected, 10);
    }
}

TEST(TimelineSplitTargets, AScaleOrPointerThatIsNotUsableGivesNone)
{
    const std::vector<Clip> clips { clipOf(0, 0, 10) };
    for (const double scale : { 0.0, -10.0, std::nan(""), std::numeric_limits<double>::infinity() }) {
        SCOPED_TRACE(std::to_string(scale));
        EXPECT_FALSE(atTimelineTime(clips, 5, scale));
        EXPECT_FALSE(underPointer(clips, { 50, scale, 5, false }));
    }
    EXPECT_FALSE(underPointer(clips, { std::nan(""), 10, 5, false }));
    EXPECT_FALSE(underPointer(clips, { std::numeric_limits<double>::infinity(), 10, 5, false }));
}

TEST(TimelineSplitTargets, SnapTargetsComeInOrderWithDuplicatesKept)
{
    const std::vector<Clip> lone { clipOf(0, 0, 60) };
    EXPECT_EQ(snapTargets(lone, {}, 12.5, false), (std::vector<double> { 12.5, 0, 60 }));
    EXPECT_EQ(snapTargets(lone, {}, 12.5, true), (std::vector<double> { 0, 60 }));

    // Source 0-10 at speed 1, then source 20-40 at speed 2: display 12 s is source 24.
    const std::vector<Clip> clips { clipOf(0, 0, 10), clipOf(10, 20, 20, 2) };
    const std::vector<ZoomSpan> spans { spanOver(24, 30), spanOver(2, 6) };
    EXPECT_EQ(snapTargets(clips, spans, 12, false), (std::vector<double> { 24, 0, 10, 20, 40, 24, 30, 2, 6 }));
    EXPECT_EQ(snapTargets(clips, spans, 12, true), (std::vector<double> { 0, 10, 20, 40, 24, 30, 2, 6 }));
    // A clip's own ends sit where the layout skips them.
    EXPECT_EQ(ownTargetsPosition(1, false), 3u);
    EXPECT_EQ(ownTargetsPosition(1, true), 2u);
}

TEST(TimelineSplitTargets, AClipsHandleSnapsToEveryTargetButItsOwnEnds)
{
    const std::vector<Clip> clips { clipOf(0, 0, 10), clipOf(10, 20, 20, 2) };
    const auto all = std::make_shared<const SnapTargets>(snapTargets(clips, {}, 12, true));
    const ClipTrimRules::ClipSnapTargets first { all, { ownTargetsPosition(0, true), 2 } };
    // The first clip's own end at 10 is no target for it; the second clip's start at 20 is.
    EXPECT_EQ(first.snap(10.2, 1).snappedTarget, std::nullopt);
    EXPECT_EQ(first.snap(19.5, 1).snappedTarget, 20);
    const ClipTrimRules::ClipSnapTargets second { all, { ownTargetsPosition(1, true), 2 } };
    EXPECT_EQ(second.snap(10.2, 1).snappedTarget, 10);
    EXPECT_EQ(second.snap(19.5, 1).snappedTarget, std::nullopt);
}

}
