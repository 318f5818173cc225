#include "app/editor/screenshot/tests/TextRecognitionTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace kestrovane;
using namespace kestrovane::test;

namespace kestrovane::screenshotTextRecognitionReadingTests {

// A box whose vertical centre is exactly the given value.
Rect centredBox(double x, double midY, double width = 0.1, double height = 0.02)
{
    return { x, midY - height / 2, width, height };
}

}

using namespace kestrovane::screenshotTextRecognitionReadingTests;

TEST(EditorViewModelTextRecognitionReading, ReadingOrderTakesRowsWithinTheToleranceAsOne)
{
    struct Case {
        const char* name;
        RecognizedTextFragment a;
        RecognizedTextFragment b;
        bool aFirst;
    };
    const Case cases[] = {
        { "centres exactly 0.015 apart are one row, so the left one comes first",
            textFragment(0, 0, "a", centredBox(0.5, 0.1)), textFragment(1, 0, "b", centredBox(0.2, 0.115)), false },
        { "centres a little more apart are two rows, so the higher one comes first",
            textFragment(0, 0, "a", centredBox(0.5, 0.1)), textFragment(1, 0, "b", centredBox(0.2, 0.1151)), true },
        { "on one row and one line the fragments' own order wins over their places",
            textFragment(3, 1, "a", centredBox(0.2, 0.1)), textFragment(3, 2, "b", centredBox(0.1, 0.1)), true },
        { "on one row, fragments of different lines go left to right",
            textFragment(3, 1, "a", centredBox(0.2, 0.1)), textFragment(4, 0, "b", centredBox(0.1, 0.1)), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ScreenshotTextRecognition::displayReadingOrder(testCase.a, testCase.b), testCase.aFirst);
        EXPECT_EQ(ScreenshotTextRecognition::displayReadingOrder(testCase.b, testCase.a), !testCase.aFirst);
    }
}

TEST(EditorViewModelTextRecognitionReading, LineOrderTakesRowsWithinTheToleranceAsOne)
{
    struct Case {
        const char* name;
        Rect a;
        Rect b;
        bool aFirst;
    };
    const Case cases[] = {
        { "centres exactly 0.015 apart: the left one first", centredBox(0.5, 0.1), centredBox(0.2, 0.115), false },
        { "centres further apart: the higher one first", centredBox(0.5, 0.1), centredBox(0.2, 0.1151), true },
        { "one row: by the left edge of a standardised box", { 0.4, 0.09, -0.3, 0.02 }, centredBox(0.2, 0.1), true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ScreenshotTextRecognition::displayLineOrder(textLine(0, "a", testCase.a), textLine(1, "b", testCase.b)), testCase.aFirst);
    }
}

TEST(EditorViewModelTextRecognitionReading, DisplayLinesTurnBoxesToTheTopLeftOriginWithinTheImage)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Rect recognized;
        Rect expected;
    };
    const Case cases[] = {
        { "a box inside the image", { 0.2, 0.1, 0.4, 0.3 }, { 0.2, 0.6, 0.4, 0.3 } },
        { "a box given from its other corner", { 0.75, 0.5, -0.5, -0.25 }, { 0.25, 0.5, 0.5, 0.25 } },
        { "a box reaching past the right and the top", { 0.9, 0.8, 0.5, 0.6 }, { 0.9, 0, 0.5, 0.6 } },
        { "a box larger than the image", { -0.5, -0.5, 2, 2 }, { 0, 0, 1, 1 } },
        { "a box of numbers that are not numbers", { nan, nan, nan, nan }, { 0, 0, 0, 0 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const RecognizedScreenshotLine recognized { "Hi", testCase.recognized, { { "H", testCase.recognized }, { "i", testCase.recognized } } };
        const RecognizedTextLine line = ScreenshotTextRecognition::displayTextLine(recognized, 4);
        EXPECT_EQ(line.boundingBox, testCase.expected);
        ASSERT_EQ(line.fragments.size(), 2u);
        EXPECT_EQ(line.fragments[1].boundingBox, testCase.expected);
    }
}

TEST(EditorViewModelTextRecognitionReading, DisplayLinesNumberTheirFragmentsWithFreshIdentifiers)
{
    const RecognizedScreenshotLine recognized { "Go on", { 0.1, 0.1, 0.3, 0.05 },
        { { "Go", { 0.1, 0.1, 0.1, 0.05 } }, { " ", { 0.2, 0.1, 0.05, 0.05 } }, { "on", { 0.25, 0.1, 0.1, 0.05 } } } };
    const RecognizedTextLine first = ScreenshotTextRecognition::displayTextLine(recognized, 7);
    const RecognizedTextLine second = ScreenshotTextRecognition::displayTextLine(recognized, 7);

    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.index, 7);
    EXPECT_EQ(first.text, "Go on");
    ASSERT_EQ(first.fragments.size(), 3u);
    for (std::size_t position = 0; position < 3; ++position) {
        SCOPED_TRACE(position);
        const auto& fragment = first.fragments[position];
        EXPECT_EQ(fragment.text, recognized.fragments[position].text);
        EXPECT_EQ(fragment.lineID, first.id);
        EXPECT_EQ(fragment.lineIndex, 7);
        EXPECT_EQ(fragment.characterIndex, std::int64_t(position));
        EXPECT_NE(fragment.id, second.fragments[position].id);
        EXPECT_NE(fragment.id, first.id);
    }
    EXPECT_NE(first.fragments[0].id, first.fragments[1].id);
}

TEST(EditorViewModelTextRecognitionReading, CaretSelectionsCoverTheFragmentsBetweenTheCarets)
{
    TextRecognitionSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    // Stored bottom line first, so the carets' line numbers must come from display line order.
    editor->screenshot().textRecognition().recognizedTextLines().set({
        textLine(0, "klmno", { 0.1, 0.3, 0.3, 0.02 }),
        textLine(1, "abcdefg", { 0.1, 0.1, 0.3, 0.02 }),
        textLine(2, "hij", { 0.1, 0.2, 0.3, 0.02 }),
    });
    struct Case {
        const char* name;
        RecognizedTextSelectionRange range;
        std::string expected;
    };
    const Case cases[] = {
        { "within one line from offset 2 to 5", { { 0, 2 }, { 0, 5 } }, "cde" },
        { "the same, dragged backwards", { { 0, 5 }, { 0, 2 } }, "cde" },
        { "an end past the line's end", { { 0, 4 }, { 0, 40 } }, "efg" },
        { "both offsets past the line's end", { { 0, 30 }, { 0, 40 } }, "" },
        { "no extent", { { 1, 1 }, { 1, 1 } }, "" },
        { "over three lines", { { 0, 5 }, { 2, 2 } }, "fghijkl" },
        { "over three lines, dragged upwards", { { 2, 2 }, { 0, 5 } }, "fghijkl" },
        { "from the end of one line to the start of the next", { { 0, 7 }, { 1, 0 } }, "" },
        { "an end on a line that does not exist", { { 1, 1 }, { 9, 2 } }, "ijklmno" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(joinedTexts(editor->screenshot().textRecognition().recognizedTextFragments(testCase.range)), testCase.expected);
    }
}

TEST(EditorViewModelTextRecognitionReading, ASelectionOverSeveralLinesStaysInItsColumn)
{
    TextRecognitionSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    // Two columns; the left one has four rows, the right one rows between them. In display line order:
    // 0 "abcd" left, 1 "XY" right, 2 "efgh" left, 3 "ZW" right, 4 "ijkl" left, 5 "mnop" left.
    editor->screenshot().textRecognition().recognizedTextLines().set({
        textLine(0, "abcd", centredBox(0.05, 0.10, 0.3)),
        textLine(1, "efgh", centredBox(0.05, 0.20, 0.3)),
        textLine(2, "ijkl", centredBox(0.05, 0.30, 0.3)),
        textLine(3, "mnop", centredBox(0.05, 0.40, 0.3)),
        textLine(4, "XY", centredBox(0.6, 0.15, 0.3)),
        textLine(5, "ZW", centredBox(0.6, 0.25, 0.3)),
    });
    EXPECT_EQ(joinedTexts(editor->screenshot().textRecognition().recognizedTextFragments({ { 0, 2 }, { 5, 2 } })), "cdefghijklmn");
}

TEST(EditorViewModelTextRecognitionReading, AMiddleLineNeedsAQuarterOfItsWidthInTheColumnWithinBounds)
{
    struct Case {
        const char* name;
        Rect middle;
        bool joins;
    };
    // The column of the first and last line runs from x 0.1 to 0.5.
    const Case cases[] = {
        { "a narrow line overlapping by the lower bound", centredBox(0.485, 0.2, 0.04), true },
        { "a narrow line overlapping by less than the lower bound", centredBox(0.4851, 0.2, 0.04), false },
        { "a wide line overlapping by more than the upper bound, less than its quarter", centredBox(0.455, 0.2, 0.4), true },
        { "a wide line overlapping by less than the upper bound", centredBox(0.465, 0.2, 0.4), false },
        { "a line of width 0.1 overlapping by its quarter", centredBox(0.475, 0.2, 0.1), true },
        { "a line of width 0.1 overlapping by less than its quarter", centredBox(0.476, 0.2, 0.1), false },
        { "a line touching the column's edge", centredBox(0.5, 0.2, 0.2), false },
        { "a line outside the column", centredBox(0.6, 0.2, 0.2), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TextRecognitionSurroundings surroundings;
        auto editor = surroundings.openScreenshot();
        editor->screenshot().textRecognition().recognizedTextLines().set({
            textLine(0, "ab", centredBox(0.1, 0.1, 0.4)),
            textLine(1, "MN", testCase.middle),
            textLine(2, "cd", centredBox(0.1, 0.3, 0.4)),
        });
        EXPECT_EQ(joinedTexts(editor->screenshot().textRecognition().recognizedTextFragments({ { 0, 1 }, { 2, 1 } })), testCase.joins ? "bMNc" : "bc");
    }
}

TEST(EditorViewModelTextRecognitionReading, WholeFragmentsWinOverTheCaretSelection)
{
    TextRecognitionSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    const auto top = textLine(0, "abc", centredBox(0.1, 0.1, 0.3));
    const auto bottom = textLine(1, "def", centredBox(0.1, 0.2, 0.3));
    editor->screenshot().textRecognition().recognizedTextLines().set({ bottom, top });
    editor->screenshot().textRecognition().recognizedTextSelectionRange().set(RecognizedTextSelectionRange { { 0, 0 }, { 0, 2 } });
    EXPECT_EQ(joinedTexts(editor->screenshot().textRecognition().selectedRecognizedTextFragments()), "ab");

    editor->screenshot().textRecognition().selectRecognizedTextFragments({ bottom.fragments[2], top.fragments[1], bottom.fragments[0] });
    EXPECT_EQ(joinedTexts(editor->screenshot().textRecognition().selectedRecognizedTextFragments()), "bdf");
    EXPECT_EQ(editor->screenshot().textRecognition().recognizedTextSelectionRange()->value(), (RecognizedTextSelectionRange { { 0, 0 }, { 0, 2 } }));

    editor->screenshot().textRecognition().selectRecognizedTextFragments({});
    EXPECT_TRUE(editor->screenshot().textRecognition().recognizedTextSelectedFragmentIDs()->empty());
    EXPECT_EQ(joinedTexts(editor->screenshot().textRecognition().selectedRecognizedTextFragments()), "ab");
}

TEST(EditorViewModelTextRecognitionReading, FragmentsThatTieKeepTheirStoredOrder)
{
    TextRecognitionSurroundings surroundings;
    auto editor = surroundings.openScreenshot();
    // Two lines recognised over one another: no order tells their fragments apart.
    const Rect box = centredBox(0.1, 0.1, 0.2);
    auto first = textLine(0, "ab", box);
    auto second = textLine(1, "xy", box);
    second.fragments[0].boundingBox = first.fragments[0].boundingBox;
    editor->screenshot().textRecognition().recognizedTextLines().set({ first, second });
    editor->screenshot().textRecognition().selectRecognizedTextFragments({ second.fragments[0], first.fragments[0] });
    EXPECT_EQ(joinedTexts(editor->screenshot().textRecognition().selectedRecognizedTextFragments()), "ax");
    editor->screenshot().textRecognition().recognizedTextLines().set({ second, first });
    EXPECT_EQ(joinedTexts(editor->screenshot().textRecognition().selectedRecognizedTextFragments()), "xa");
}
