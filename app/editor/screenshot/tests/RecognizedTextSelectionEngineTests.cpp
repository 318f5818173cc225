#include "app/editor/screenshot/RecognizedTextSelectionEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace recognizedTextSelectionEngineTests {

using namespace kestrovane;
namespace Engine = RecognizedTextSelectionEngine;

namespace {

using Layouts = std::vector<RecognizedTextLineLayout>;
using Snap = RecognizedTextCaretSnap;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A laid-out line with fragments at the given canvas rectangles, in that order, as the builder makes
// it: the text rectangle their union, the hit rectangle 10 points wider on each side and 6 higher.
RecognizedTextLineLayout line(const std::string& name, const std::vector<Rect>& rects)
{
    RecognizedTextLineLayout layout;
    layout.line.id = Uuid::random();
    layout.line.text = name;
    layout.textRect = Rect::null();
    for (std::size_t index = 0; index < rects.size(); ++index) {
        RecognizedTextFragment fragment { Uuid::random(), layout.line.id, 0, static_cast<std::int64_t>(index), name + std::to_string(index), {} };
        layout.line.fragments.push_back(fragment);
        layout.fragments.push_back({ fragment, rects[index], index });
        layout.textRect = layout.textRect.united(rects[index]);
    }
    layout.hitRect = layout.textRect.insetBy(-10, -6);
    return layout;
}

// A line of `count` fragments 40 wide with gaps of 10, from x, its text 20 high from y.
RecognizedTextLineLayout words(const std::string& name, double x, double y, std::size_t count)
{
    std::vector<Rect> rects;
    for (std::size_t index = 0; index < count; ++index)
        rects.push_back({ x + 50.0 * static_cast<double>(index), y, 40, 20 });
    return line(name, rects);
}

std::vector<std::string> texts(const std::vector<RecognizedTextFragment>& fragments)
{
    std::vector<std::string> result;
    for (const auto& fragment : fragments)
        result.push_back(fragment.text);
    return result;
}

std::optional<std::size_t> orderOf(const std::optional<Engine::LineHit>& hit)
{
    return hit ? std::optional(hit->order) : std::nullopt;
}

RecognizedTextSelectionRange range(std::size_t anchorLine, std::size_t anchorOffset, std::size_t extentLine, std::size_t extentOffset)
{
    return { { anchorLine, anchorOffset }, { extentLine, extentOffset } };
}

}

TEST(RecognizedTextSelectionEngine, ADirectHitTakesTheLineWhoseTextCentreIsClosestAndTheEarlierOnATie)
{
    // Text bands 100…120 and 126…146: hit areas 94…126 and 120…152 overlap in 120…126.
    const Layouts layouts { words("a", 100, 100, 3), words("b", 100, 126, 3) };
    struct Case {
        std::string name;
        Point point;
        std::optional<std::size_t> order;
    };
    const std::vector<Case> cases {
        { "inside the first only", { 150, 110 }, 0 },
        { "in both, closer to the second's centre (136)", { 150, 124 }, 1 },
        { "in both, at equal distance from 110 and 136", { 150, 123 }, 0 },
        { "on the first's left hit edge", { 90, 110 }, 0 },
        { "on the first's right hit edge (240 + 10)", { 250, 110 }, std::nullopt },
        { "on the second's bottom hit edge", { 150, 152 }, std::nullopt },
        { "a point that is not a number", { nan, 110 }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orderOf(Engine::directLineLayout(c.point, layouts)), c.order);
        EXPECT_EQ(orderOf(Engine::lineLayout(c.point, layouts, Snap::none)), c.order);
    }
    EXPECT_EQ(Engine::directLineLayout({ 150, 110 }, layouts)->layout, &layouts[0]);
    EXPECT_EQ(Engine::lineLayout({ 150, 110 }, {}, Snap::nearest), std::nullopt);
}

TEST(RecognizedTextSelectionEngine, ANearbySnapReaches24PointsSidewaysAndAtLeast14UpOrDown)
{
    // Small lines (12 high, average 12): the vertical reach is held at 14 points.
    const Layouts small { line("a", { { 100, 100, 200, 12 } }), line("b", { { 100, 300, 200, 12 } }) };
    // Large lines (40 high): the reach is 0.75 × 40 = 30 points.
    const Layouts large { line("a", { { 100, 100, 200, 40 } }), line("b", { { 100, 400, 200, 40 } }) };
    struct Case {
        std::string name;
        const Layouts& layouts;
        Point point;
        std::optional<std::size_t> order;
    };
    const std::vector<Case> cases {
        { "20 points left of the text, within its height", small, { 80, 106 }, 0 },
        { "24 points left", small, { 76, 106 }, 0 },
        { "just past 24 points left", small, { 75.9, 106 }, std::nullopt },
        { "24 points right", small, { 324, 106 }, 0 },
        { "30 points left", small, { 70, 106 }, std::nullopt },
        { "14 below the bottom", small, { 150, 126 }, 0 },
        { "15 below the bottom", small, { 150, 127 }, std::nullopt },
        { "14 above the top", small, { 150, 86 }, 0 },
        { "30 below a large line", large, { 150, 170 }, 0 },
        { "31 below a large line", large, { 150, 171 }, std::nullopt },
        { "far from both", small, { 150, 200 }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orderOf(Engine::lineLayout(c.point, c.layouts, Snap::nearby)), c.order);
    }
    EXPECT_EQ(Engine::averageLineHeight(large), 40);
    EXPECT_EQ(Engine::averageLineHeight({}), 0);
}

TEST(RecognizedTextSelectionEngine, TheNearestSnapTakesTheFirstLineAboveAllTextAndTheLastBelowIt)
{
    const Layouts layouts { words("a", 100, 100, 2), words("b", 100, 200, 2), words("c", 600, 300, 2) };
    struct Case {
        std::string name;
        Point point;
        std::size_t order;
    };
    const std::vector<Case> cases {
        { "above all text, far to the right", { 2000, 0 }, 0 },
        { "at the first line's top, off its hit area", { 2000, 100 }, 0 },
        { "below all text, far to the left", { -500, 900 }, 2 },
        { "at the last line's bottom, off its hit area", { 0, 320 }, 2 },
        { "between the lines, closer to the second", { 2000, 190 }, 1 },
        { "equally far from the first two: the first", { 2000, 160 }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orderOf(Engine::lineLayout(c.point, layouts, Snap::nearest)), c.order);
    }
    EXPECT_EQ(orderOf(Engine::nearestLineLayout(160, layouts)), 0u);
    EXPECT_EQ(Engine::nearestLineLayout(nan, layouts), std::nullopt);
    EXPECT_EQ(Engine::lineLayout({ 0, nan }, layouts, Snap::nearest), std::nullopt);
}

TEST(RecognizedTextSelectionEngine, TheCaretSitsBetweenFragmentsAtTheMiddleOfTheirGapOrOfTheirCentres)
{
    // Fragments 100…140, 150…190, 200…240: gaps at 145 and 195.
    const auto spaced = words("a", 100, 0, 3);
    // Touching at 150: the boundary is the shared edge.
    const auto touching = line("t", { { 100, 0, 50, 20 }, { 150, 0, 50, 20 } });
    // Overlapping (centres 125 and 155): the boundary is at 140.
    const auto overlapping = line("o", { { 100, 0, 50, 20 }, { 130, 0, 50, 20 } });
    const auto single = words("s", 100, 0, 1);
    auto empty = line("e", {});
    empty.textRect = { 30, 0, 10, 20 };
    struct Case {
        std::string name;
        const RecognizedTextLineLayout& layout;
        double x;
        std::size_t offset;
    };
    const std::vector<Case> cases {
        { "left of everything", spaced, -1000, 0 },
        { "exactly at the first centre", spaced, 120, 0 },
        { "just past the first centre", spaced, 120.5, 1 },
        { "just before the first gap's middle", spaced, 144.9, 1 },
        { "at the first gap's middle", spaced, 145, 2 },
        { "at the second gap's middle", spaced, 195, 2 },
        { "just before the last centre", spaced, 219.9, 2 },
        { "exactly at the last centre", spaced, 220, 3 },
        { "far right", spaced, 5000, 3 },
        { "touching, just before the shared edge", touching, 149.9, 1 },
        { "touching, at the shared edge", touching, 150, 1 },
        { "touching, at the last centre", touching, 175, 2 },
        { "overlapping, just before the middle of the centres", overlapping, 139.9, 1 },
        { "overlapping, at the middle of the centres", overlapping, 140, 1 },
        { "overlapping, at the last centre", overlapping, 155, 2 },
        { "one fragment, its centre", single, 120, 0 },
        { "one fragment, past its centre", single, 121, 1 },
        { "no fragments", empty, 150, 0 },
        { "an x that is not a number", spaced, nan, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Engine::caretOffset(c.layout, c.x), c.offset);
    }

    struct CaretX {
        std::string name;
        const RecognizedTextLineLayout& layout;
        std::size_t offset;
        double x;
    };
    const std::vector<CaretX> carets {
        { "before the first fragment", spaced, 0, 100 },
        { "in the first gap", spaced, 1, 145 },
        { "in the second gap", spaced, 2, 195 },
        { "after the last fragment", spaced, 3, 240 },
        { "past the fragment count", spaced, 7, 240 },
        { "touching, at the shared edge", touching, 1, 150 },
        { "overlapping, at the middle of the centres", overlapping, 1, 140 },
        { "no fragments, the text's left edge", empty, 2, 30 },
    };
    for (const auto& c : carets) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Engine::caretX(c.offset, c.layout), c.x);
    }

    // The caret drawn for an offset is where the pointer, coming from the left, reaches that offset.
    for (const auto* layout : { &spaced, &touching, &overlapping }) {
        for (std::size_t offset = 0; offset <= layout->fragments.size(); ++offset) {
            SCOPED_TRACE(layout->line.text + " at " + std::to_string(offset));
            EXPECT_EQ(Engine::caretOffset(*layout, Engine::caretX(offset, *layout) - 0.01), offset);
        }
    }
}

TEST(RecognizedTextSelectionEngine, ARangeRunsFromTheAnchorToTheCaretUnderThePointer)
{
    const Layouts layouts { words("a", 100, 100, 3), words("b", 100, 200, 3), words("c", 100, 300, 3) };
    const RecognizedTextCaretLocation anchor { 1, 1 };
    struct Case {
        std::string name;
        Point point;
        std::optional<RecognizedTextSelectionRange> range;
    };
    const std::vector<Case> cases {
        { "back onto the anchor", { 130, 210 }, std::nullopt },
        { "to the end of the anchor's line", { 230, 210 }, range(1, 1, 1, 3) },
        { "above all text, at the caret under x", { 170, -50 }, range(1, 1, 0, 2) },
        { "below all text, at the caret under x", { 90, 900 }, range(1, 1, 2, 0) },
        { "between lines, on the nearest", { 230, 280 }, range(1, 1, 2, 3) },
        { "a point that is not a number", { nan, 210 }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Engine::selectionRange(anchor, c.point, layouts), c.range);
    }
    EXPECT_EQ(Engine::selectionRange(anchor, { 100, 100 }, {}), std::nullopt);
}

TEST(RecognizedTextSelectionEngine, ARangeHighlightsEachCoveredLineOnceAndCopiesItsFragmentsInReadingOrder)
{
    // Three lines of three fragments, 100…240 wide, 20 high.
    const Layouts layouts { words("a", 100, 100, 3), words("b", 100, 200, 3), words("c", 100, 300, 3) };
    struct Case {
        std::string name;
        RecognizedTextSelectionRange range;
        std::vector<Rect> rects;
        std::vector<std::string> fragments;
    };
    const std::vector<Case> cases {
        { "within one line", range(0, 1, 0, 2), { { 145, 100, 50, 20 } }, { "a1" } },
        { "the same, made backwards", range(0, 2, 0, 1), { { 145, 100, 50, 20 } }, { "a1" } },
        { "over three lines", range(0, 2, 2, 1), { { 195, 100, 45, 20 }, { 100, 200, 140, 20 }, { 100, 300, 45, 20 } },
            { "a2", "b0", "b1", "b2", "c0" } },
        { "starting after a line's last fragment", range(0, 3, 1, 1), { { 100, 200, 45, 20 } }, { "b0" } },
        { "ending before a line's first fragment", range(2, 0, 1, 2), { { 195, 200, 45, 20 } }, { "b2" } },
        { "anchor and extent equal", range(1, 1, 1, 1), {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Engine::selectionRects(c.range, layouts), c.rects);
        EXPECT_EQ(texts(Engine::selectedFragments(c.range, layouts)), c.fragments);
    }
}

TEST(RecognizedTextSelectionEngine, MiddleLinesOfAnotherColumnAreNeitherHighlightedNorCopied)
{
    // A left column at 100…240 and a sidebar at 600…740, interleaved; a narrow line of 10 points
    // inside the column, and one 100 wide overlapping the column's right edge by 24 (clamp(25, 12, 28)
    // = 25 needed) and another by 25.
    const Layouts layouts {
        words("left", 100, 100, 3),
        words("side", 600, 130, 3),
        line("narrow", { { 150, 160, 10, 20 } }),
        line("short", { { 216, 190, 100, 20 } }),
        line("enough", { { 215, 220, 100, 20 } }),
        words("end", 100, 250, 3),
    };
    const auto selection = range(0, 0, 5, 3);
    EXPECT_EQ(texts(Engine::selectedFragments(selection, layouts)),
        (std::vector<std::string> { "left0", "left1", "left2", "enough0", "end0", "end1", "end2" }));
    EXPECT_EQ(Engine::selectionRects(selection, layouts),
        (std::vector<Rect> { { 100, 100, 140, 20 }, { 215, 220, 100, 20 }, { 100, 250, 140, 20 } }));

    // Ends in both columns make one wide column: every middle line but the narrow one is in it.
    EXPECT_EQ(Engine::selectionRects(range(1, 0, 5, 3), layouts).size(), 4u);
}

TEST(RecognizedTextSelectionEngine, SelectedIDsGiveOneRectangleForEachRunOfAdjacentFragments)
{
    const Layouts layouts { words("a", 100, 100, 3), words("b", 100, 200, 3), words("c", 100, 300, 3) };
    auto idOf = [&](std::size_t lineOrder, std::size_t fragment) { return layouts[lineOrder].fragments[fragment].fragment.id; };
    struct Case {
        std::string name;
        std::unordered_set<Uuid> ids;
        std::vector<Rect> rects;
    };
    const std::vector<Case> cases {
        { "one run on each of three lines", { idOf(0, 1), idOf(0, 2), idOf(1, 0), idOf(2, 0), idOf(2, 1) },
            { { 150, 100, 90, 20 }, { 100, 200, 40, 20 }, { 100, 300, 90, 20 } } },
        { "a skipped fragment splits its line", { idOf(1, 0), idOf(1, 2) }, { { 100, 200, 40, 20 }, { 200, 200, 40, 20 } } },
        { "nothing selected", {}, {} },
        { "ids of no fragment", { Uuid::random() }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Engine::selectionRects(c.ids, layouts), c.rects);
    }

    // Fragments with the same id on two lines are kept in walk order; the first of a line at the largest
    // index does not run on.
    auto twice = layouts;
    twice[1].fragments[0].fragment.id = idOf(0, 0);
    twice[2].fragments[0].fragment.characterIndex = std::numeric_limits<std::int64_t>::max();
    twice[2].fragments[1].fragment.characterIndex = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(Engine::selectionRects({ idOf(0, 0), idOf(2, 0), idOf(2, 1) }, twice),
        (std::vector<Rect> { { 100, 100, 40, 20 }, { 100, 200, 40, 20 }, { 100, 300, 40, 20 }, { 150, 300, 40, 20 } }));
}

TEST(RecognizedTextSelectionEngine, ARangeThatDoesNotFitTheLayoutsGivesNothing)
{
    const Layouts layouts { words("a", 100, 100, 3), words("b", 100, 200, 3) };
    constexpr auto far = std::numeric_limits<std::size_t>::max();
    struct Case {
        std::string name;
        RecognizedTextSelectionRange range;
    };
    const std::vector<Case> cases {
        { "the extent's line past the list", range(0, 0, 2, 0) },
        { "the anchor's line far past the list", range(far, 0, 1, 1) },
        { "an offset past its line's fragments", range(0, 0, 1, 4) },
        { "an offset at the largest count", range(0, far, 1, 1) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Engine::selectionRects(c.range, layouts).empty());
        EXPECT_TRUE(Engine::selectedFragments(c.range, layouts).empty());
        EXPECT_TRUE(Engine::selectionRects(c.range, {}).empty());
    }
    // The same range fits once the lines are there.
    EXPECT_EQ(Engine::selectedFragments(range(0, 0, 1, 3), layouts).size(), 6u);
}

}
