#include "mcp-server/strictjson/TokenReader.h"

#include "mcp-server/common/ServerError.h"

#include <gtest/gtest.h>

namespace tokenReaderTests {

using namespace kestrovane::mcpserver;
using strictjson::Token;
using strictjson::TokenReader;

TEST(TokenReader, ReadsTokensAndConsumesSeparators)
{
    TokenReader reader(R"( {"a" : [1, -2.5e3, true, null], "b":false} )");
    std::vector<std::pair<Token::Kind, std::string>> seen;
    while (!reader.atEnd()) {
        Token token = reader.next();
        seen.emplace_back(token.kind, std::string(token.raw));
    }
    const std::vector<std::pair<Token::Kind, std::string>> expected {
        { Token::Kind::BeginObject, "{" }, { Token::Kind::String, "\"a\"" }, { Token::Kind::BeginArray, "[" },
        { Token::Kind::Number, "1" }, { Token::Kind::Number, "-2.5e3" }, { Token::Kind::True, "true" },
        { Token::Kind::Null, "null" }, { Token::Kind::EndArray, "]" }, { Token::Kind::String, "\"b\"" },
        { Token::Kind::False, "false" }, { Token::Kind::EndObject, "}" },
    };
    EXPECT_EQ(seen, expected);
}

TEST(TokenReader, SkipValueReturnsTheRawTextOfAMemberValue)
{
    TokenReader reader(R"({"payload" : {"x": [1.50, "a\"}"]} , "id":"7"})");
    ASSERT_EQ(reader.next().kind, Token::Kind::BeginObject);
    ASSERT_EQ(reader.next().raw, "\"payload\"");
    EXPECT_EQ(reader.skipValue(), R"({"x": [1.50, "a\"}"]})");
    ASSERT_TRUE(reader.more());
    EXPECT_EQ(reader.next().raw, "\"id\"");
    EXPECT_EQ(reader.skipValue(), "\"7\"");
    EXPECT_FALSE(reader.more());
    EXPECT_EQ(reader.next().kind, Token::Kind::EndObject);
    EXPECT_TRUE(reader.atEnd());
}

TEST(TokenReader, DecodesEscapesAndSurrogatePairs)
{
    struct Case {
        const char* name;
        std::string raw;
        std::string decoded;
    };
    const std::vector<Case> cases {
        { "plain", R"("abc")", "abc" },
        { "short escapes", R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t" },
        { "BMP escape", R"("caf\u00e9")", "caf\xc3\xa9" },
        { "surrogate pair", R"("\ud83d\ude00")", "\xf0\x9f\x98\x80" },
        { "lone high surrogate", R"("\ud83dx")", "\xef\xbf\xbdx" },
        { "lone low surrogate", R"("\ude00")", "\xef\xbf\xbd" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(TokenReader::decodedString(testCase.raw), testCase.decoded);
    }
}

TEST(TokenReader, AnEndInsideAValueIsTruncationAndAnEndBetweenValuesIsTheEnd)
{
    struct Case {
        const char* name;
        std::string text;
        int tokensBeforeEnd;
        const kestrovane::mcpserver::common::ErrorIdentity* identity;
    };
    const std::vector<Case> cases {
        { "after a whole value", "[] ", 2, &common::endOfStream },
        { "inside an array", "[1,", 2, &common::unexpectedEndOfStream },
        { "inside a string", "\"ab", 0, &common::unexpectedEndOfStream },
        { "inside a literal", "tru", 0, &common::unexpectedEndOfStream },
        { "after a minus", "-", 0, &common::unexpectedEndOfStream },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TokenReader reader(testCase.text);
        for (int index = 0; index < testCase.tokensBeforeEnd; ++index)
            reader.next();
        try {
            reader.next();
            ADD_FAILURE() << "read past the end";
        } catch (const common::ServerError& error) {
            EXPECT_TRUE(error.is(*testCase.identity)) << error.text();
        }
    }
}

}
