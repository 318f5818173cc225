#include "app/ui/editor/timeline/ClipTrimRules.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace kestrovane::ClipTrimRulesTests {

using namespace ClipTrimRules;

Clip trimmable(double sourceStart, double sourceEnd, double availableStart, double availableEnd, double speed = 1)
{
    Clip clip;
    clip.id = Uuid::random();
    clip.sourceStart = sourceStart;
    clip.sourceEnd = sourceEnd;
    clip.availableStart = availableStart;
    clip.availableEnd = availableEnd;
    clip.speedMultiplier = speed;
    return clip;
}

TEST(ClipTrimRules, MovesTheEdgeBySourceTimeScaledByTheSpeedWithinItsBounds)
{
    const Clip clip = trimmable(10, 30, 0, 40, 2);
    struct Case {
        const char* name;
        TrimEdge edge;
        double base;
        double translation;
        double expected;
    };
    const std::vector<Case> cases {
        // 100 points at 50 points per second at speed 2: 4 source seconds.
        { "start inward at speed 2", TrimEdge::start, 10, 100, 14 },
        { "end outward at speed 2", TrimEdge::end, 30, 100, 34 },
        { "start past the available start", TrimEdge::start, 10, -1000, 0 },
        { "start keeps a second of source", TrimEdge::start, 10, 1000, 29 },
        { "end keeps a second of source", TrimEdge::end, 30, -1000, 11 },
        { "end past the available end", TrimEdge::end, 30, 1000, 40 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(drag(clip, item.edge, { item.base, item.translation, 50, 2, {}, 0 }), (DragStep { item.expected, std::nullopt }));
    }
}

TEST(ClipTrimRules, AClipWithLessThanASecondAvailableKeepsItsEdgesWhereTheBoundsPutThem)
{
    const Clip clip = trimmable(5, 5.5, 5, 5.4);
    EXPECT_EQ(bounds(clip, TrimEdge::end), (Bounds { 5.4, 5.4 }));
    EXPECT_EQ(bounds(clip, TrimEdge::start), (Bounds { 5, 5 }));
    EXPECT_EQ(drag(clip, TrimEdge::end, { 5.5, -200, 100, 1, {}, 0 }).value, 5.4);
    EXPECT_EQ(drag(clip, TrimEdge::start, { 5, 200, 100, 1, {}, 0 }).value, 5);
}

TEST(ClipTrimRules, SnapsToATargetInsideTheThresholdAndOnlyWithinTheBounds)
{
    const Clip clip = trimmable(10, 30, 0, 40);
    struct Case {
        const char* name;
        TrimEdge edge;
        double translation;
        std::vector<double> targets;
        DragStep expected;
    };
    const std::vector<Case> cases {
        { "pulled onto a near target", TrimEdge::start, 100, { 12.1 }, { 12.1, 12.1 } },
        { "the nearest of two", TrimEdge::start, 100, { 11.9, 12.05 }, { 12.05, 12.05 } },
        { "a target beyond the threshold", TrimEdge::start, 100, { 12.3 }, { 12, std::nullopt } },
        // The clamp holds the start at 29 (a second before the end): a target past it gives nothing.
        { "a target beyond the allowed range", TrimEdge::start, 2000, { 29.1 }, { 29, std::nullopt } },
        { "the end onto the playhead", TrimEdge::end, -100, { 27.9 }, { 27.9, 27.9 } },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const double base = item.edge == TrimEdge::start ? 10 : 30;
        const ClipSnapTargets targets { std::make_shared<const SnapTargets>(item.targets) };
        EXPECT_EQ(drag(clip, item.edge, { base, item.translation, 50, 1, targets, 0.2 }), item.expected);
    }
}

TEST(ClipTrimRules, StartsNoTrimWithoutAUsableScale)
{
    EXPECT_TRUE(canTrim(50));
    for (const double scale : { 0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() }) {
        SCOPED_TRACE(scale);
        EXPECT_FALSE(canTrim(scale));
    }
}

TEST(ClipTrimRules, WritesHintsInWholeSecondsAndTheAccessibilityValue)
{
    struct Case {
        double seconds;
        const char* text;
    };
    for (const auto& item : std::vector<Case> { { 0.5, "1s" }, { 1.49, "1s" }, { 2.5, "3s" }, { 12, "12s" } }) {
        SCOPED_TRACE(item.text);
        EXPECT_EQ(trimHintLabel(item.seconds), item.text);
    }
    EXPECT_EQ(clipAccessibilityValue(7, false), "Duration 00:07");
    EXPECT_EQ(clipAccessibilityValue(7, true), "Duration 00:07, Selected");
}

}
