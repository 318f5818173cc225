#include "platform/text/GraphemeTruncation.h"

#include <gtest/gtest.h>
#include <string>

namespace graphemeTruncationTests {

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
        // A boundary exactly at the limit, with a multi-byte character after it.
        { "\xC3\xA9\xC3\xA9", 2, "\xC3\xA9" },
        { "ab" + family + "c", 20, "ab" + family },
        { "a\xE2\x82\xAC\xE2\x82\xAC", 4, "a\xE2\x82\xAC" },
        { family, 5, "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(prefixOfWholeGraphemes(testCase.text, testCase.limit), testCase.expected);
    }
}

TEST(GraphemeTruncation, KeepsTheFirstCharactersByCount)
{
    std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"; // two regional indicators, one character
    std::string accented = "e\xCC\x81\xCC\xA3"; // a letter with two combining marks, one character
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
        std::string expected;
    };
    const Case cases[] = {
        { "fewer characters than the count", "abc", 5, "abc" },
        { "plain letters", "abcdef", 2, "ab" },
        { "flags and marks", flag + accented + flag, 2, flag + accented },
        { "a broken sequence counts on its own", "a\xE2\x82" "b", 2, "a\xE2\x82" },
        { "a stray continuation byte", "\x80\x80z", 2, "\x80\x80" },
        { "none", flag, 0, "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(prefixOfGraphemes(testCase.text, testCase.count), testCase.expected);
    }
}

}
