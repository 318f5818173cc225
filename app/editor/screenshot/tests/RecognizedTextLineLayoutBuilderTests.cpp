#include "app/editor/screenshot/RecognizedTextLineLayoutBuilder.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace recognizedTextLineLayoutBuilderTests {

using namespace kestrovane;

namespace {

RecognizedTextLine lineOf(std::int64_t index, const std::string& text, Rect box)
{
    return { Uuid::random(), index, text, box, {} };
}

void addFragment(RecognizedTextLine& line, std::int64_t characterIndex, const std::string& text, Rect box)
{
    line.fragments.push_back({ Uuid::random(), line.id, line.index, characterIndex, text, box });
}

void expectNear(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

// Each layout as its line's text followed by its fragments' texts and global indices.
std::vector<std::string> outline(const std::vector<RecognizedTextLineLayout>& layouts)
{
    std::vector<std::string> result;
    for (const auto& layout : layouts) {
        std::string entry = layout.line.text + ":";
        for (const auto& fragment : layout.fragments)
            entry += " " + fragment.fragment.text + "#" + std::to_string(fragment.globalIndex);
        result.push_back(entry);
    }
    return result;
}

// Lines given out of reading order: two on the first row whose centres differ by 0.005 (one row, by left
// edge), one on the second row, one whose centre is 0.016 below it (a row of its own though further
// left), one without fragments and one whose only fragment has no finite box.
std::vector<RecognizedTextLine> page()
{
    auto second = lineOf(0, "second", { 0.1, 0.30, 0.3, 0.04 });
    addFragment(second, 0, "b0", { 0.1, 0.30, 0.1, 0.04 });
    addFragment(second, 1, "b1", { 0.25, 0.30, 0.15, 0.04 });
    // The recogniser's own order puts the right fragment first: it wins within the line.
    auto firstRight = lineOf(1, "firstRight", { 0.5, 0.105, 0.2, 0.03 });
    addFragment(firstRight, 0, "r0", { 0.6, 0.105, 0.1, 0.03 });
    addFragment(firstRight, 1, "r1", { 0.5, 0.105, 0.08, 0.03 });
    auto empty = lineOf(2, "empty", { 0.1, 0.5, 0.3, 0.04 });
    auto firstLeft = lineOf(3, "firstLeft", { 0.1, 0.1, 0.3, 0.03 });
    addFragment(firstLeft, 0, "l0", { 0.1, 0.1, 0.3, 0.03 });
    auto broken = lineOf(4, "broken", { 0.1, 0.6, 0.3, 0.04 });
    addFragment(broken, 0, "x0", { std::numeric_limits<double>::quiet_NaN(), 0.6, 0.3, 0.04 });
    auto third = lineOf(5, "third", { 0.05, 0.316, 0.2, 0.04 });
    addFragment(third, 0, "t0", { 0.05, 0.316, 0.2, 0.04 });
    return { second, firstRight, empty, firstLeft, broken, third };
}

}

TEST(RecognizedTextLineLayoutBuilder, LinesAndFragmentsComeInReadingOrderNumberedAcrossTheLines)
{
    const auto layouts = RecognizedTextLineLayoutBuilder::build(page(), { 1000, 500 });
    EXPECT_EQ(outline(layouts), (std::vector<std::string> { "firstLeft: l0#0", "firstRight: r0#1 r1#2", "second: b0#3 b1#4", "third: t0#5" }));

    // The same lines on a canvas twice as large keep every order and index.
    EXPECT_EQ(outline(RecognizedTextLineLayoutBuilder::build(page(), { 2000, 1000 })), outline(layouts));
}

TEST(RecognizedTextLineLayoutBuilder, FragmentsAreMappedOntoTheCanvasAndGrownWithTheLinesTextAndHitAreas)
{
    const auto layouts = RecognizedTextLineLayoutBuilder::build(page(), { 1000, 500 });
    ASSERT_EQ(layouts.size(), 4u);
    const auto& firstRight = layouts[1];
    ASSERT_EQ(firstRight.fragments.size(), 2u);
    // 0.6 × 1000 − 1, 0.105 × 500 − 1, 0.1 × 1000 + 2, 0.03 × 500 + 2.
    expectNear(firstRight.fragments[0].rect, { 599, 51.5, 102, 17 });
    expectNear(firstRight.fragments[1].rect, { 499, 51.5, 82, 17 });
    expectNear(firstRight.textRect, { 499, 51.5, 202, 17 });
    expectNear(firstRight.hitRect, { 489, 45.5, 222, 29 });
    EXPECT_EQ(firstRight.line.text, "firstRight");

    const auto& second = layouts[2];
    expectNear(second.fragments[1].rect, { 249, 149, 152, 22 });
    expectNear(second.textRect, { 99, 149, 302, 22 });
}

TEST(RecognizedTextLineLayoutBuilder, NothingToLayOutGivesNoLayouts)
{
    auto inverted = lineOf(0, "inverted", { 0.4, 0.3, -0.3, -0.04 });
    addFragment(inverted, 0, "i0", { 0.4, 0.3, -0.3, -0.04 });
    struct Case {
        std::string name;
        std::vector<RecognizedTextLine> lines;
        Size size;
        std::size_t count;
    };
    const std::vector<Case> cases {
        { "no lines", {}, { 1000, 500 }, 0 },
        { "only lines without usable fragments", { page()[2], page()[4] }, { 1000, 500 }, 0 },
        { "a canvas size that is not a number", page(), { std::numeric_limits<double>::quiet_NaN(), 500 }, 0 },
        { "an inverted box, turned round", { inverted }, { 1000, 500 }, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layouts = RecognizedTextLineLayoutBuilder::build(c.lines, c.size);
        EXPECT_EQ(layouts.size(), c.count);
        for (const auto& layout : layouts) {
            EXPECT_TRUE(layout.textRect.isFinite());
            EXPECT_TRUE(layout.hitRect.isFinite());
        }
    }
    expectNear(RecognizedTextLineLayoutBuilder::build({ inverted }, { 1000, 500 })[0].fragments[0].rect, { 99, 129, 302, 22 });
}

}

namespace recognizedTextLineLayoutBuilderTests {

// The row tolerance is 0.015 of the image height: centres exactly that far apart are one row, ordered
// by left edge; a little further apart they are two rows, the higher first. Within one recognised line
// fragments of one row keep the recogniser's order.
TEST(RecognizedTextLineLayoutBuilder, CentresWithinTheRowToleranceAreOrderedByLeftEdge)
{
    struct Case {
        std::string name;
        double lowerCentre;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases {
        { "exactly the tolerance apart: one row", 0.015, { "left:", "right:" } },
        { "just past it: two rows", 0.016, { "right:", "left:" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes without height, so that the centres are the values given.
        auto right = lineOf(0, "right", { 0.5, 0, 0.3, 0 });
        addFragment(right, 0, "r", { 0.5, 0.2, 0.3, 0.02 });
        auto left = lineOf(1, "left", { 0.1, c.lowerCentre, 0.3, 0 });
        addFragment(left, 0, "l", { 0.1, 0.2, 0.3, 0.02 });
        auto layouts = RecognizedTextLineLayoutBuilder::build({ right, left }, Size { 100, 100 });
        std::vector<std::string> order;
        for (const auto& layout : layouts)
            order.push_back(layout.line.text + ":");
        EXPECT_EQ(order, c.order);
    }

    auto line = lineOf(0, "line", { 0.1, 0.1, 0.8, 0.05 });
    addFragment(line, 1, "b", { 0.1, 0.1, 0.1, 0.05 });
    addFragment(line, 0, "a", { 0.1, 0.11, 0.1, 0.05 });
    addFragment(line, 2, "c", { 0.3, 0.1, 0.1, 0.05 });
    EXPECT_EQ(outline(RecognizedTextLineLayoutBuilder::build({ line }, Size { 100, 100 })), (std::vector<std::string> { "line: a#0 b#1 c#2" }));
}

// Three fragments of different lines on a slope: each is on the row of its neighbour but not of the
// one after that, and each left edge is further left than the one above. "a before b", "b before c"
// and "c before a" all hold; the order is still the same one on every run, the one the comparison gives
// step by step: b moves before a, c stays after a.
TEST(RecognizedTextLineLayoutBuilder, AComparisonThatGoesRoundInACircleStillGivesOneRepeatableOrder)
{
    auto line = lineOf(0, "slope", { 0, 0.1, 1, 0.04 });
    line.fragments.push_back({ Uuid::random(), line.id, 0, 0, "a", { 0.6, 0.100, 0.1, 0 } });
    line.fragments.push_back({ Uuid::random(), line.id, 1, 0, "b", { 0.4, 0.110, 0.1, 0 } });
    line.fragments.push_back({ Uuid::random(), line.id, 2, 0, "c", { 0.2, 0.120, 0.1, 0 } });
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(outline(RecognizedTextLineLayoutBuilder::build({ line }, Size { 100, 100 })), (std::vector<std::string> { "slope: b#0 a#1 c#2" }));
    }

    // A thousand fragments whose rows overlap in long chains finish in one order, each exactly once.
    auto crowded = lineOf(0, "crowded", { 0, 0, 1, 1 });
    for (int index = 0; index < 1000; ++index) {
        const double y = 0.001 * ((index * 37) % 1000);
        const double x = 0.001 * ((index * 91) % 1000);
        crowded.fragments.push_back({ Uuid::random(), crowded.id, index % 7, index, std::to_string(index), { x, y, 0.001, 0 } });
    }
    const auto once = RecognizedTextLineLayoutBuilder::build({ crowded }, Size { 1000, 1000 });
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].fragments.size(), 1000u);
    EXPECT_EQ(outline(RecognizedTextLineLayoutBuilder::build({ crowded }, Size { 1000, 1000 })), outline(once));
}

TEST(RecognizedTextLineLayoutBuilder, BoxesAreMappedIntoTheContentRectangleAndUnusableOnesLeftOut)
{
    auto line = lineOf(0, "line", { 0.1, 0.2, 0.5, 0.1 });
    addFragment(line, 0, "kept", { 0.1, 0.2, 0.5, 0.1 });
    addFragment(line, 1, "huge", { 1e308, 0.2, 0.1, 0.1 });
    auto lost = lineOf(1, "lost", { std::numeric_limits<double>::infinity(), 0.5, 0.2, 0.1 });
    addFragment(lost, 0, "x", { 0.1, 0.5, 0.2, 0.1 });
    const auto layouts = RecognizedTextLineLayoutBuilder::buildWithin({ line, lost }, Rect { 40, 30, 200, 100 });
    EXPECT_EQ(outline(layouts), (std::vector<std::string> { "line: kept#0" }));
    ASSERT_EQ(layouts.size(), 1u);
    // 40 + 0.1 × 200 − 1, 30 + 0.2 × 100 − 1, 0.5 × 200 + 2, 0.1 × 100 + 2.
    expectNear(layouts[0].fragments[0].rect, { 59, 49, 102, 12 });
    expectNear(layouts[0].hitRect, { 49, 43, 122, 24 });
}

}
