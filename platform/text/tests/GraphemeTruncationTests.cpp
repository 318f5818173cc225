#include "platform/text/GraphemeTruncation.h"

#include <gtest/gtest.h>
#include <string>

using namespace kestrovane;

TEST(GraphemeTruncation, CutsOnlyBetweenWholeCharacters)
{
    std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // 18 bytes, one character
    std::string accented = "e\xCC\x81"; // 3 bytes, one character
    struct Case {
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    const Case cases[] = {
        { "short", 180, "short" },
        { "abcdef", 3, "abc" },
        { "ab" + family, 10, "ab" },
        { "ab" + family, 20, "ab" + family },
        { accented + accented, 4, accented },
        { "\xC3\xA9\xC3\xA9", 3, "\xC3\xA9" },
        { family, 5, "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(prefixOfWholeGraphemes(testCase.text, testCase.limit), testCase.expected);
    }
}
