#include "mcp-server/common/Quoted.h"

#include <gtest/gtest.h>

namespace quotedTests {

namespace common = kestrovane::mcpserver::common;

TEST(Quoted, EscapesWhatCouldHideOrForgeTheTextAndKeepsPrintableUtf8)
{
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "plain", "abc", "\"abc\"" },
        { "empty", "", "\"\"" },
        { "quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\"" },
        { "line breaks and tab", "a\nb\rc\td", "\"a\\nb\\rc\\td\"" },
        { "other ASCII controls", std::string("\x01\x1f\x7f", 3), "\"\\x01\\x1f\\x7f\"" },
        { "NUL", std::string("a\0b", 3), "\"a\\x00b\"" },
        { "C1 control", "\xc2\x85", "\"\\u0085\"" },
        { "printable UTF-8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"" },
        { "lone continuation byte", "a\x80z", "\"a\\x80z\"" },
        { "truncated sequence", "\xe2\x82", "\"\\xe2\\x82\"" },
        { "encoded surrogate", "\xed\xa0\x80", "\"\\xed\\xa0\\x80\"" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(common::quoted(testCase.text), testCase.expected);
    }
}

}
