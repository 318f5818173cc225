#include "platform/text/UnicodeScalars.h"

#include <gtest/gtest.h>
#include <string>

namespace unicodeScalarsTests {

using namespace kestrovane;

TEST(UnicodeScalars, CountsScalarsNotBytesOrCharacters)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t scalars;
    };
    const Case cases[] = {
        { "empty", "", 0 },
        { "ASCII", "abc", 3 },
        { "two-byte letter", "\xC3\xA9", 1 },
        { "base letter and combining mark", "e\xCC\x81", 2 },
        { "emoji with variation selector", "\xE2\x9D\xA4\xEF\xB8\x8F", 2 },
        { "four-byte scalar", "\xF0\x9F\x98\x80", 1 },
        { "NUL inside", std::string("a\0bcde", 6), 6 },
        { "only NUL", std::string(1, '\0'), 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(UnicodeScalars::count(testCase.text), testCase.scalars);
        EXPECT_TRUE(UnicodeScalars::isValidUtf8(testCase.text));
    }
}

TEST(UnicodeScalars, RefusesMalformedUtf8)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        { "lone continuation byte", "a\x80" },
        { "truncated two-byte sequence", "\xC3" },
        { "truncated four-byte sequence", "\xF0\x9F\x98" },
        { "overlong slash", "\xC0\xAF" },
        { "overlong three-byte form", "\xE0\x80\xAF" },
        { "UTF-16 surrogate", "\xED\xA0\x80" },
        { "above U+10FFFF", "\xF4\x90\x80\x80" },
        { "invalid lead byte", "\xFF" },
        { "malformed byte after a long ASCII run", "abcdefghijklmnop\x80qrstuvwx" },
        { "malformed byte in the last word", "abcdefgh\xC3" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(UnicodeScalars::count(testCase.text), std::nullopt);
        EXPECT_FALSE(UnicodeScalars::isValidUtf8(testCase.text));
    }
}

TEST(UnicodeScalars, AcceptsTheEdgesOfEachRange)
{
    EXPECT_EQ(UnicodeScalars::count("\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"), 7u);
    EXPECT_EQ(UnicodeScalars::count("\xED\x9F\xBF\xEE\x80\x80"), 2u);
    EXPECT_TRUE(UnicodeScalars::isValidUtf8("abcdefg\xC3\xA9hijklmnopqrstuvw\xF0\x9F\x98\x80xyz"));
}

}
