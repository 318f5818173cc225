#include "platform/json/CodingError.h"
#include "platform/json/JsonParsing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace jsonParsingTests {

using namespace kestrovane;

namespace {

std::string nestedArrays(std::size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

CodingError::Kind parseFailureKind(std::string_view text)
{
    try {
        parseJson(text);
    } catch (const CodingError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "parsed: " << text;
    return CodingError::Kind::invalidValue;
}

}

TEST(JsonParsing, RefusesDeepNestingWithoutCrashing)
{
    EXPECT_EQ(parseFailureKind(nestedArrays(100000)), CodingError::Kind::dataCorrupted);
    EXPECT_EQ(parseFailureKind(std::string(100000, '[')), CodingError::Kind::dataCorrupted);
    std::string deepObject;
    for (int i = 0; i < 100000; ++i)
        deepObject += "{\"a\":";
    EXPECT_EQ(parseFailureKind(deepObject + "1" + std::string(100000, '}')), CodingError::Kind::dataCorrupted);
}

TEST(JsonParsing, AcceptsNestingUpToTheLimit)
{
    EXPECT_EQ(jsonDepth(parseJson(nestedArrays(defaultMaximumJsonDepth))), defaultMaximumJsonDepth);
    EXPECT_THROW(parseJson(nestedArrays(defaultMaximumJsonDepth + 1)), CodingError);
    EXPECT_THROW(parseJson(nestedArrays(4), 3), CodingError);
    EXPECT_NO_THROW(parseJson(nestedArrays(3), 3));
}

TEST(JsonParsing, MalformedTextIsADataCorruptedError)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        { "empty", "" },
        { "truncated object", "{\"a\":" },
        { "trailing garbage", "{} x" },
        { "number out of range", "1e400" },
        { "invalid UTF-8 in a string", std::string("\"\xff\xfe\"") },
        { "lone continuation byte", std::string("[\"a\x80\"]") },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(parseFailureKind(testCase.text), CodingError::Kind::dataCorrupted);
    }
    // An empty value stored as data has no bytes at all, not even a terminator to point at.
    EXPECT_EQ(parseFailureKind(std::string_view {}), CodingError::Kind::dataCorrupted);
}

TEST(JsonParsing, ParsesOrdinaryDocuments)
{
    auto value = parseJson(R"({"name":"Demo","sizes":[1,2.5,-3],"nested":{"ok":true,"none":null}})");
    EXPECT_EQ(value["name"], "Demo");
    EXPECT_TRUE(value["sizes"][0].is_number_unsigned());
    EXPECT_TRUE(value["sizes"][1].is_number_float());
    EXPECT_TRUE(value["sizes"][2].is_number_integer());
    EXPECT_TRUE(value["nested"]["none"].is_null());
    EXPECT_EQ(jsonDepth(value), 3u);
}

}
