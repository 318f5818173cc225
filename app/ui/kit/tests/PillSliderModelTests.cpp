#include "app/ui/kit/DesignSystem/Components/Liquid/PillSliderModel.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace kestrovane::pillSliderModelTests {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
using Direction = PillSliderModel::Direction;

PillSliderModel pill(double lower, double upper, std::vector<double> snaps = {}, std::vector<double> marks = {}, double width = 200)
{
    return { .lower = lower, .upper = upper, .snapValues = std::move(snaps), .hapticMarks = std::move(marks), .width = width };
}

TEST(PillSliderModel, TheGeometryFollowsTheFractionInsideThePill)
{
    struct Case {
        std::string name;
        PillSliderModel model;
        double value;
        double fraction;
        double fillWidth;
        double fillRadius;
        double handleCentre;
    };
    const std::vector<Case> cases {
        { "the middle", pill(0, 100), 50, 0.5, 99, 10, 100 },
        { "the lower end keeps the handle half a column in", pill(0, 100), 0, 0, 0, 0, 6 },
        { "the upper end keeps the handle half a column in", pill(0, 100), 100, 1, 198, 10, 194 },
        { "a value above the range draws full", pill(0, 100), 250, 1, 198, 10, 194 },
        { "a value below the range draws empty", pill(0, 100), -3, 0, 0, 0, 6 },
        { "a narrow fill rounds by half its width", pill(0, 100), 5, 0.05, 9.9, 4.95, 10 },
        { "equal bounds", pill(5, 5), 5, 0, 0, 0, 6 },
        { "an inverted range draws empty", pill(10, 0), 5, 0, 0, 0, 6 },
        { "a value that is no number", pill(0, 100), nan, 0, 0, 0, 6 },
        { "a bound that is no number", pill(nan, 100), 50, 0, 0, 0, 6 },
        { "a width of 0", pill(0, 100, {}, {}, 0), 50, 0.5, 0, 0, 0 },
        { "a pill narrower than the column", pill(0, 100, {}, {}, 8), 100, 1, 6, 3, 4 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const double f = test.model.fraction(test.value);
        EXPECT_DOUBLE_EQ(f, test.fraction);
        EXPECT_DOUBLE_EQ(test.model.fillWidth(f), test.fillWidth);
        EXPECT_DOUBLE_EQ(test.model.fillRadius(f), test.fillRadius);
        EXPECT_DOUBLE_EQ(test.model.handleCentre(f), test.handleCentre);
        EXPECT_DOUBLE_EQ(test.model.bubbleAnchor(f).x(), test.handleCentre);
        EXPECT_DOUBLE_EQ(test.model.bubbleAnchor(f).y(), 22 - 36);
    }
}

TEST(PillSliderModel, TheTrackIsInsetByOneAndRoundedByAtMostFifteen)
{
    EXPECT_EQ(pill(0, 1).trackRect(), QRectF(1, 1, 198, 42));
    EXPECT_DOUBLE_EQ(pill(0, 1).trackRadius(), 15);
    EXPECT_DOUBLE_EQ(pill(0, 1, {}, {}, 12).trackRadius(), 5);
    EXPECT_EQ(pill(0, 1, {}, {}, 1).trackRect(), QRectF(1, 1, 0, 42));
}

TEST(PillSliderModel, ElevenTicksSpreadOverTheFreeWidthAndTurnOnByTenths)
{
    const PillSliderModel model = pill(0, 1, {}, {}, 300);
    const QRectF row = model.tickRow(40);
    EXPECT_EQ(row, QRectF(64, 0, 222, 44));
    EXPECT_EQ(model.tickRect(row, 0), QRectF(73.090909090909093, 21, 2, 2));
    EXPECT_DOUBLE_EQ(model.tickRect(row, 10).center().x(), 286 - 222.0 / 22);
    struct Case {
        double fraction;
        int onCount;
    };
    for (const Case test : { Case { 0, 1 }, Case { 0.05, 1 }, Case { 0.1, 2 }, Case { 0.55, 6 }, Case { 1, 11 } }) {
        SCOPED_TRACE(test.fraction);
        int on = 0;
        for (int i = 0; i < PillSliderModel::tickCount; ++i)
            on += PillSliderModel::tickOn(i, test.fraction) ? 1 : 0;
        EXPECT_EQ(on, test.onCount);
    }
    // A label wider than the pill leaves the row empty rather than inverted.
    EXPECT_DOUBLE_EQ(model.tickRow(1000).width(), 0);
}

TEST(PillSliderModel, SnappingTakesTheNearestDetentInsideTheRange)
{
    struct Case {
        std::string name;
        std::vector<double> snaps;
        double v;
        double expected;
    };
    const std::vector<Case> cases {
        { "the nearest wins", { 0, 0.5, 1 }, 0.26, 0.5 },
        { "a tie goes to the one listed first", { 1, 0 }, 0.5, 1 },
        { "a tie goes to the one listed first, either order", { 0, 1 }, 0.5, 0 },
        { "detents outside the range are ignored", { -1, 0.9, 2 }, 0.1, 0.9 },
        { "a single inside detent is always chosen", { 0.3 }, 0.99, 0.3 },
        { "no detents leave the drag continuous", {}, 0.37, 0.37 },
        { "only outside detents leave it continuous", { -5, 5 }, 0.37, 0.37 },
        { "the bounds count as inside", { 0, 1 }, 0.9, 1 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_DOUBLE_EQ(pill(0, 1, test.snaps).snapped(test.v), test.expected);
    }
}

TEST(PillSliderModel, ADragPositionMapsTheFullWidthToTheRange)
{
    EXPECT_DOUBLE_EQ(pill(0, 1, { 0, 0.5, 1 }).dragCandidate(0.26 * 200), 0.5);
    EXPECT_DOUBLE_EQ(pill(0, 1, { 1, 0 }).dragCandidate(100), 1);
    EXPECT_DOUBLE_EQ(pill(0, 100).dragCandidate(50), 25);
    EXPECT_DOUBLE_EQ(pill(0, 100).dragCandidate(-40), 0);
    EXPECT_DOUBLE_EQ(pill(0, 100).dragCandidate(900), 100);
    EXPECT_DOUBLE_EQ(pill(0, 100, {}, {}, 0).dragCandidate(120), 0);
    EXPECT_DOUBLE_EQ(pill(7, 7).dragCandidate(150), 7);
}

TEST(PillSliderModel, AHapticMarkCountsWhenCrossedInTheDirectionOfTravel)
{
    const PillSliderModel model = pill(0, 1, {}, { 0.5 });
    struct Case {
        double from;
        double to;
        bool crossed;
    };
    const std::vector<Case> cases {
        { 0.4, 0.6, true }, { 0.6, 0.4, true },
        // Half open: reaching the mark counts, leaving it does not.
        { 0.4, 0.5, true }, { 0.5, 0.6, false }, { 0.6, 0.5, true }, { 0.5, 0.4, false },
        { 0.1, 0.2, false }, { 0.5, 0.5, false },
    };
    for (const Case test : cases) {
        SCOPED_TRACE(testing::Message() << test.from << " -> " << test.to);
        EXPECT_EQ(model.crossedHapticMark(test.from, test.to), test.crossed);
        EXPECT_EQ(model.dragPlaysHaptic(test.from, test.to), test.crossed);
    }
    EXPECT_FALSE(pill(0, 1).crossedHapticMark(0, 1));
    // Every detent change plays one, marks or not.
    EXPECT_TRUE(pill(0, 1, { 0, 1 }).dragPlaysHaptic(0, 1));
}

TEST(PillSliderModel, KeysStepToDetentsOrByATwentiethAndStopAtTheBounds)
{
    struct Case {
        std::string name;
        PillSliderModel model;
        Direction direction;
        double value;
        double expected;
    };
    const std::vector<Case> cases {
        { "up to the next detent", pill(0, 1, { 0.75, 0.25 }), Direction::increment, 0.25, 0.75 },
        { "up past the last detent to the bound", pill(0, 1, { 0.25, 0.75 }), Direction::increment, 0.75, 1 },
        { "down past the first detent to the bound", pill(0, 1, { 0.25, 0.75 }), Direction::decrement, 0.25, 0 },
        { "down to the previous detent", pill(0, 1, { 0.75, 0.25 }), Direction::decrement, 0.6, 0.25 },
        { "detents outside the range are skipped", pill(0, 1, { 0.5, 3 }), Direction::increment, 0.5, 1 },
        { "a twentieth without detents", pill(0, 100), Direction::increment, 50, 55 },
        { "a twentieth down", pill(0, 100), Direction::decrement, 50, 45 },
        { "stops at the upper bound", pill(0, 100), Direction::increment, 98, 100 },
        { "stays at the upper bound", pill(0, 100), Direction::increment, 100, 100 },
        { "stops at the lower bound", pill(0, 100), Direction::decrement, 2, 0 },
        { "a value above the range starts from the bound", pill(0, 100), Direction::decrement, 180, 95 },
        { "a value below the range starts from the bound", pill(0, 100), Direction::increment, -30, 5 },
        { "a value that is no number starts from the lower bound", pill(0, 100), Direction::increment, nan, 5 },
        { "equal bounds give the clamped value", pill(3, 3), Direction::increment, 9, 3 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_DOUBLE_EQ(test.model.adjustedValue(test.direction, test.value), test.expected);
    }
}

TEST(PillSliderModel, TheHandleTakesItsSizeFromTheTable)
{
    struct Case {
        bool visible;
        bool dragging;
        bool reduceMotion;
        QSizeF size;
    };
    const std::vector<Case> cases {
        { true, true, false, { 4, 28 } }, { true, false, false, { 3, 22 } }, { false, false, false, { 3, 0 } },
        { true, true, true, { 3, 22 } }, { false, false, true, { 3, 22 } },
    };
    for (const Case test : cases) {
        SCOPED_TRACE(testing::Message() << test.visible << test.dragging << test.reduceMotion);
        EXPECT_EQ(PillSliderModel::handleSize(test.visible, test.dragging, test.reduceMotion), test.size);
    }
}

}
}
