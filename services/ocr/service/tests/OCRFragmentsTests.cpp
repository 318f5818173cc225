#include "services/ocr/service/OCRFragments.h"

#include <gtest/gtest.h>

namespace kestrovane::ocrFragmentsTests {

using namespace OCRFragments;

void expectNear(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.width, expected.width, 1e-12);
    EXPECT_NEAR(actual.height, expected.height, 1e-12);
}

std::vector<std::string> textsOf(const std::vector<OCRRecognizedFragmentPayload>& fragments)
{
    std::vector<std::string> texts;
    for (const auto& fragment : fragments)
        texts.push_back(fragment.text());
    return texts;
}

TEST(OCRFragmentsTests, LinesAreNormalisedAtEveryWhitespaceCharacter)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        { "  Hello \t \n world  ", "Hello world" },
        { "one\u3000two\u2028three\u0085four", "one two three four" },
        { " \t\r\n", "" },
        { "", "" },
        { "日本語 text", "日本語 text" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        EXPECT_EQ(normalizedLine(entry.text), entry.expected);
    }
    EXPECT_FALSE(isWhitespace(""));
    EXPECT_TRUE(isWhitespace(" \t\u3000"));
    EXPECT_FALSE(isWhitespace(" a"));
}

TEST(OCRFragmentsTests, EachKindOfCharacterHasItsWidthWeight)
{
    struct Case {
        const char* name;
        const char* text;
        double weight;
    };
    const Case cases[] = {
        { "narrow", "i", 0.45 },
        { "narrow apostrophe", "'", 0.45 },
        { "wide", "W", 1.35 },
        { "wide at", "@", 1.35 },
        { "digit", "7", 0.85 },
        { "Arabic-Indic digit", "\u0663", 0.85 },
        { "ideograph", "漢", 1.15 },
        { "emoji presentation", "😀", 1.15 },
        { "other", "a", 1.0 },
        { "a letter with a combining accent", "e\u0301", 1.0 },
        { "empty", "", 1.0 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(widthWeight(entry.text), entry.weight);
    }
}

TEST(OCRFragmentsTests, ASharedBoxIsSlicedByWeightAndTheSlicesTileIt)
{
    const Rect box { 0.10, 0.20, 0.30, 0.05 };
    const auto slices = splitBoundingBox(box, { "m", "i", "l" });
    ASSERT_EQ(slices.size(), 3u);
    expectNear(slices[0], { 0.10, 0.20, 0.18, 0.05 });
    expectNear(slices[1], { 0.28, 0.20, 0.06, 0.05 });
    expectNear(slices[2], { 0.34, 0.20, 0.06, 0.05 });
    EXPECT_EQ(slices[1].x, slices[0].x + slices[0].width);
    EXPECT_EQ(slices[2].x, slices[1].x + slices[1].width);
    EXPECT_EQ(slices[2].x + slices[2].width, box.maxX());

    const auto digits = splitBoundingBox({ 0, 0, 1, 1 }, { "4", "2" });
    ASSERT_EQ(digits.size(), 2u);
    expectNear(digits[0], { 0, 0, 0.5, 1 });
    expectNear(digits[1], { 0.5, 0, 0.5, 1 });
    const auto mixed = splitBoundingBox({ 0, 0, 2.15, 1 }, { "漢", "a" });
    expectNear(mixed[0], { 0, 0, 1.15, 1 });
    expectNear(mixed[1], { 1.15, 0, 1.0, 1 });
    EXPECT_TRUE(splitBoundingBox(box, {}).empty());
}

TEST(OCRFragmentsTests, ARunHoldsWhileTheBoxesAgreeWithinTheTolerance)
{
    const Rect box { 0, 0.5, 0.25, 0.125 };
    auto run = [&](CandidateFragment second) { return repeatedBoundingBoxRunEnd(0, { { "a", box }, second, { "c", box } }, box); };
    struct Case {
        const char* name;
        CandidateFragment second;
        std::size_t end;
    };
    const Case cases[] = {
        { "the same box", { "b", box }, 3 },
        { "exactly the tolerance away", { "b", Rect { 0.0005, 0.5, 0.25, 0.125 } }, 3 },
        { "just over it in x", { "b", Rect { 0.0006, 0.5, 0.25, 0.125 } }, 1 },
        { "just over it in height", { "b", Rect { 0, 0.5, 0.25, 0.1256 } }, 1 },
        { "a space with the same box", { " ", box }, 1 },
        { "no box", { "b", std::nullopt }, 1 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(run(entry.second), entry.end);
    }
    EXPECT_EQ(repeatedBoundingBoxRunEnd(2, { { "a", box }, { "b", box }, { "c", box } }, box), 3u);
}

TEST(OCRFragmentsTests, WhitespaceIsBoxedFromItsNeighbours)
{
    const Rect left { 0.10, 0.50, 0.05, 0.04 };
    const Rect right { 0.18, 0.49, 0.06, 0.05 };
    auto gap = estimatedWhitespaceBoundingBox(1, { { "a", left }, { " ", std::nullopt }, { "b", right } });
    ASSERT_TRUE(gap);
    expectNear(*gap, { 0.15, 0.49, 0.03, 0.05 });

    auto overlapping = estimatedWhitespaceBoundingBox(1, { { "a", Rect { 0.15, 0.50, 0.05, 0.04 } }, { " ", std::nullopt }, { "b", Rect { 0.19, 0.50, 0.05, 0.04 } } });
    ASSERT_TRUE(overlapping);
    expectNear(*overlapping, { 0.19, 0.50, 0.0175, 0.04 });

    // A space the recognizer boxed itself is a neighbour for the next one.
    const Rect boxedSpace { 0.16, 0.50, 0.01, 0.04 };
    auto afterBoxedSpace = estimatedWhitespaceBoundingBox(2, { { "a", left }, { " ", boxedSpace }, { " ", std::nullopt }, { "b", right } });
    ASSERT_TRUE(afterBoxedSpace);
    EXPECT_NEAR(afterBoxedSpace->x, boxedSpace.maxX(), 1e-12);

    // Near the corner, the estimate stays inside the unit square.
    auto corner = estimatedWhitespaceBoundingBox(1, { { "a", Rect { 0.95, 0.9, 0.05, 0.2 } }, { " ", std::nullopt }, { "b", Rect { 0.99, 0.95, 0.05, 0.2 } } });
    ASSERT_TRUE(corner);
    EXPECT_GE(corner->minX(), 0);
    EXPECT_GE(corner->minY(), 0);
    EXPECT_LE(corner->maxX(), 1);
    EXPECT_LE(corner->maxY(), 1);

    EXPECT_EQ(estimatedWhitespaceBoundingBox(0, { { " ", std::nullopt }, { "b", right } }), std::nullopt);
    EXPECT_EQ(estimatedWhitespaceBoundingBox(1, { { "a", left }, { " ", std::nullopt } }), std::nullopt);
    EXPECT_EQ(estimatedWhitespaceBoundingBox(-1, { { "a", left } }), std::nullopt);
    EXPECT_EQ(estimatedWhitespaceBoundingBox(1, { { "a", left } }), std::nullopt);
}

TEST(OCRFragmentsTests, RefinementKeepsTheOrderSlicesSharedBoxesAndLeavesOutWhatHasNoBox)
{
    const Rect a { 0.10, 0.5, 0.04, 0.05 };
    const Rect b { 0.15, 0.5, 0.04, 0.05 };
    const Rect c { 0.25, 0.5, 0.04, 0.05 };
    const Rect d { 0.30, 0.5, 0.04, 0.05 };
    const auto separate = refinedRecognizedFragments({ { "a", a }, { "b", b }, { " ", std::nullopt }, { "c", c }, { "d", d } });
    EXPECT_EQ(textsOf(separate), (std::vector<std::string> { "a", "b", " ", "c", "d" }));
    expectNear(separate[2].boundingBox(), { b.maxX(), 0.5, c.minX() - b.maxX(), 0.05 });

    const Rect shared { 0.1, 0.5, 0.3, 0.05 };
    const auto sliced = refinedRecognizedFragments(
        { { " ", std::nullopt }, { "m", shared }, { "i", shared }, { "l", shared }, { "x", std::nullopt }, { "y", c }, { " ", shared } });
    // The leading and trailing spaces have one boxed neighbour only; "x" has no box.
    EXPECT_EQ(textsOf(sliced), (std::vector<std::string> { "m", "i", "l", "y" }));
    expectNear(sliced[0].boundingBox(), { 0.10, 0.5, 0.18, 0.05 });
    expectNear(sliced[2].boundingBox(), { 0.34, 0.5, 0.06, 0.05 });
    EXPECT_EQ(sliced[3].boundingBox(), c);

    // A space cuts a run even when it carries the same box.
    const auto cut = refinedRecognizedFragments({ { "a", shared }, { "b", shared }, { " ", shared }, { "c", shared } });
    EXPECT_EQ(textsOf(cut), (std::vector<std::string> { "a", "b", " ", "c" }));
    expectNear(cut[0].boundingBox(), { 0.1, 0.5, 0.15, 0.05 });
    EXPECT_EQ(cut[3].boundingBox(), shared);
}

}
