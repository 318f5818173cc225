#include "platform/text/GraphemeCount.h"
#include "platform/text/Utf16TextPositions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace utf16TextPositionsTests {

using namespace kestrovane;

// "a", a family of three joined by zero-width joiners (8 UTF-16 units, 18 UTF-8 bytes), "b".
const std::u16string family = u"a\U0001F468\u200D\U0001F469\u200D\U0001F467b";

TEST(Utf16TextPositions, TheSizeAfterAnEditCountsUtf8BytesOfTheWholeResult)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::size_t start;
        std::size_t length;
        std::u16string replacement;
        std::size_t bytes;
    };
    const std::vector<Case> cases = {
        { "insert ascii", u"abc", 1, 0, u"x", 4 },
        { "replace a selection", u"abc", 0, 2, u"\u00E9", 3 },
        { "three-byte character", u"", 0, 0, u"\u3042", 3 },
        { "pair of surrogates is one four-byte scalar", u"", 0, 0, u"\U0001F600", 4 },
        { "lone surrogate counts as the replacement character", u"", 0, 0, std::u16string(1, char16_t(0xD83D)), 3 },
        { "range past the end is cut to the text", u"abc", 2, 50, u"xyz", 5 },
        { "start past the end appends", u"abc", 9, 1, u"\u00E9", 5 },
        { "deleting only", u"abc", 0, 3, u"", 0 },
        { "joined halves of a pair", std::u16string(1, char16_t(0xD83D)), 1, 0, std::u16string(1, char16_t(0xDE00)), 4 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(utf8SizeAfterReplacing(testCase.text, testCase.start, testCase.length, testCase.replacement), testCase.bytes);
    }
    EXPECT_EQ(utf8Size(family), 20u);
}

TEST(Utf16TextPositions, CaretOffsetsCountClustersAndRefusePositionsInsideOne)
{
    struct Case {
        const char* name;
        std::size_t position;
        std::optional<std::size_t> offset;
    };
    const std::vector<Case> cases = {
        { "start", 0, 0 },
        { "after a", 1, 1 },
        { "inside the family's first scalar", 2, std::nullopt },
        { "after the family's first scalar", 3, std::nullopt },
        { "before the last joiner", 6, std::nullopt },
        { "after the family", 9, 2 },
        { "end", 10, 3 },
        { "past the end", 11, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(graphemeOffset(family, testCase.position), testCase.offset);
    }
    EXPECT_EQ(graphemeOffset(family, family.size()), graphemeCount("a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7" "b"))
        << "the same rules the caption splitter counts with";
}

}
