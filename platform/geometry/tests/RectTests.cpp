#include "platform/geometry/Rect.h"
#include "platform/geometry/RectDescription.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace rectTests {

using namespace kestrovane;

TEST(Rect, StandardizedTurnsNegativeSidesRound)
{
    EXPECT_EQ(Rect(10, 20, -4, -6).standardized(), Rect(6, 14, 4, 6));
    EXPECT_EQ(Rect(10, 20, -4, -6).maxX(), 10);
    EXPECT_TRUE(Rect::null().standardized().isNull());
}

TEST(Rect, IntersectionOfDisjointRectanglesIsNull)
{
    struct Case {
        const char* name;
        Rect a;
        Rect b;
        Rect expected;
    };
    const Case cases[] = {
        { "overlap", { 0, 0, 10, 10 }, { 5, 5, 10, 10 }, { 5, 5, 5, 5 } },
        { "negative sides", { 10, 10, -10, -10 }, { 5, 5, 10, 10 }, { 5, 5, 5, 5 } },
        { "touching edge", { 0, 0, 10, 10 }, { 10, 0, 5, 5 }, { 10, 0, 0, 5 } },
        { "apart", { 0, 0, 10, 10 }, { 20, 0, 5, 5 }, Rect::null() },
        { "with null", { 0, 0, 10, 10 }, Rect::null(), Rect::null() },
        { "with NaN", { 0, 0, 10, 10 }, { std::nan(""), 0, 5, 5 }, Rect::null() },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.a.intersection(testCase.b), testCase.expected);
    }
    EXPECT_TRUE(Rect(0, 0, 10, 10).intersection({ 10, 0, 5, 5 }).isEmpty());
    EXPECT_FALSE(Rect(0, 0, 10, 10).intersection({ 10, 0, 5, 5 }).isNull());
}

TEST(Rect, IntegralContainsTheRectangle)
{
    EXPECT_EQ(Rect(0.5, -1.25, 2, 3).integral(), Rect(0, -2, 3, 4));
    EXPECT_EQ(Rect(1, 2, 3, 4).integral(), Rect(1, 2, 3, 4));
    EXPECT_EQ(Rect(3.5, 0, -2, 1).integral(), Rect(1, 0, 3, 1));
}

TEST(Rect, UnionAndInsets)
{
    EXPECT_EQ(Rect::null().united({ 1, 1, 2, 2 }), Rect(1, 1, 2, 2));
    EXPECT_EQ(Rect(0, 0, 1, 1).united({ 3, 4, 1, 1 }), Rect(0, 0, 4, 5));
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(2, 3), Rect(2, 3, 6, 4));
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(-2, -2), Rect(-2, -2, 14, 14));
    EXPECT_TRUE(Rect(0, 0, 10, 10).insetBy(6, 0).isNull());
}

TEST(Rect, TheInfiniteRectangleIsTheLargestCentredOnTheOrigin)
{
    const Rect infinite = Rect::infinite();
    EXPECT_TRUE(infinite.isInfinite());
    EXPECT_FALSE(infinite.isNull());
    EXPECT_EQ(infinite.minX(), -infinite.maxX());
    EXPECT_FALSE((Rect { 0, 0, 1, 1 }).isInfinite());
    EXPECT_FALSE(Rect::null().isInfinite());
}

TEST(Rect, RectanglesIntersectWhenTheirIntersectionIsNotNull)
{
    const struct {
        Rect other;
        bool intersects;
    } cases[] = {
        { { 5, 5, 10, 10 }, true },
        { { 10, 0, 5, 5 }, true },
        { { 10.5, 0, 5, 5 }, false },
        { { 15, 5, -10, -10 }, true },
        { Rect::null(), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.other.x);
        EXPECT_EQ((Rect { 0, 0, 10, 10 }).intersects(testCase.other), testCase.intersects);
    }
}

TEST(Rect, ARectangleHoldsItsLeftAndTopEdgesButNotItsRightAndBottomOnes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        Rect rect;
        Point point;
        bool contains;
    } cases[] = {
        { "the top-left corner", { 10, 20, 30, 40 }, { 10, 20 }, true },
        { "just inside the bottom-right corner", { 10, 20, 30, 40 }, { 39.999, 59.999 }, true },
        { "on the right edge", { 10, 20, 30, 40 }, { 40, 30 }, false },
        { "on the bottom edge", { 10, 20, 30, 40 }, { 15, 60 }, false },
        { "left of it", { 10, 20, 30, 40 }, { 9.999, 30 }, false },
        { "negative sides, read standardised", { 40, 60, -30, -40 }, { 10, 20 }, true },
        { "negative sides, the larger edges still out", { 40, 60, -30, -40 }, { 40, 60 }, false },
        { "without area", { 10, 20, 0, 40 }, { 10, 30 }, false },
        { "a point that is not a number", { 10, 20, 30, 40 }, { nan, 30 }, false },
        { "the null rectangle", Rect::null(), { 0, 0 }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.rect.contains(testCase.point), testCase.contains);
    }
}

TEST(Rect, DescriptionWritesEveryNumberWithAFraction)
{
    struct Case {
        const char* name;
        Rect rect;
        std::string expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "whole numbers", { 10, 20, 300, 200 }, "(10.0, 20.0, 300.0, 200.0)" },
        { "fractions and signs", { -0.5, 1279.5, 0.25, -3 }, "(-0.5, 1279.5, 0.25, -3.0)" },
        { "not finite", { nan, Rect::null().y, 0, 0 }, "(nan, inf, 0.0, 0.0)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rectDescription(c.rect), c.expected);
    }
}

}
