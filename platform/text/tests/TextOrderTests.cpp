#include "platform/text/TextOrder.h"
#include "platform/text/UnicodeScalars.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace textOrderTests {

using namespace kestrovane;

TEST(TextOrder, OrdersByCodePointsOfTheComposedForm)
{
    const std::string composedE = "caf\xC3\xA9";   // é as one code point
    const std::string decomposedE = "cafe\xCC\x81"; // e and a combining acute accent
    std::vector<std::string> names { "media/b.mov", "backgrounds/z.png", "media/a.mov", "cafz", decomposedE, "B" };
    std::sort(names.begin(), names.end(), textOrderLess);
    // The decomposed spelling sorts where its composed form would, before "cafz" by the é, not by "e".
    EXPECT_EQ(names, (std::vector<std::string> { "B", "backgrounds/z.png", "cafz", decomposedE, "media/a.mov", "media/b.mov" }));
    EXPECT_LT(compareTextOrder("cafz", composedE), 0);
}

TEST(TextOrder, TwoSpellingsOfOneTextAreStillTwoNamesInAFixedOrder)
{
    const std::string composedE = "caf\xC3\xA9";
    const std::string decomposedE = "cafe\xCC\x81";
    EXPECT_NE(compareTextOrder(composedE, decomposedE), 0);
    EXPECT_EQ(compareTextOrder(composedE, decomposedE), -compareTextOrder(decomposedE, composedE));
    EXPECT_EQ(compareTextOrder(composedE, composedE), 0);
}

TEST(TextOrder, BytesThatAreNotUtf8CompareAsBytes)
{
    EXPECT_LT(compareTextOrder("a\xFF", "b"), 0);
    EXPECT_GT(compareTextOrder("a\xFF", "a\xFE"), 0);
}

TEST(TextOrder, SortingComposesEachTextOnceAndGivesTheOrderOfEveryComparison)
{
    const std::string composedE = "caf\xC3\xA9";
    const std::string decomposedE = "cafe\xCC\x81";
    std::vector<std::string> names { "media/b.mov", decomposedE, "a\xFF", "cafz", composedE, "B", "a\xFE", "caf", "media/a.mov", "" };
    auto compared = names;
    std::sort(compared.begin(), compared.end(), textOrderLess);
    sortInTextOrder(names);
    EXPECT_EQ(names, compared);
    // The two spellings of "café" sit side by side after "cafz", the decomposed one first by its bytes.
    EXPECT_EQ(std::vector<std::string>(names.begin() + 4, names.begin() + 8),
        (std::vector<std::string> { "caf", "cafz", decomposedE, composedE }));
}

TEST(UnicodeScalarsRepair, EveryByteThatStartsNoSequenceBecomesAReplacementCharacter)
{
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "plain", "clip.mov", "clip.mov" },
        { "valid multi-byte", "caf\xC3\xA9", "caf\xC3\xA9" },
        { "lone continuation", "a\x80" "b", "a\xEF\xBF\xBD" "b" },
        { "truncated sequence", "a\xC3", "a\xEF\xBF\xBD" },
        { "overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(UnicodeScalars::repaired(testCase.input), testCase.expected);
        EXPECT_TRUE(UnicodeScalars::isValidUtf8(UnicodeScalars::repaired(testCase.input)));
    }
}

}
