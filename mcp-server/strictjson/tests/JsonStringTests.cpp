#include "mcp-server/strictjson/JsonString.h"
#include "mcp-server/strictjson/Validate.h"

#include <gtest/gtest.h>

namespace jsonStringTests {

using kestrovane::mcpserver::strictjson::jsonString;

TEST(JsonString, WritesAStringLiteralThatIsAlwaysValidJson)
{
    struct Case {
        const char* name;
        std::string text;
        std::string literal;
    };
    const std::vector<Case> cases {
        { "plain", "tools/list", "\"tools/list\"" },
        { "quote, backslash and line feed", "a\"b\\c\nd", "\"a\\\"b\\\\c\\nd\"" },
        { "other control character", std::string("\x01", 1), "\"\\u0001\"" },
        { "UTF-8 kept", "caf\xc3\xa9", "\"caf\xc3\xa9\"" },
        { "invalid byte replaced", "a\xffz", "\"a\xef\xbf\xbdz\"" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string literal = jsonString(testCase.text);
        EXPECT_EQ(literal, testCase.literal);
        EXPECT_NO_THROW(kestrovane::mcpserver::strictjson::validate(literal));
    }
}

}
