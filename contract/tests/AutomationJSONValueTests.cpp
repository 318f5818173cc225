#include "contract/AutomationJSONValue.h"

#include "platform/json/JsonParsing.h"
#include "tests/support/CodingFailure.h"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace automationJSONValueTests {

using namespace kestrovane;
using Value = AutomationJSONValue;

namespace {

CodingError readFailure(const nlohmann::json& json)
{
    auto failure = codingFailure([&] { Value::fromJson(json, { "arguments" }); });
    return failure.value_or(CodingError(CodingError::Kind::invalidValue, {}, ""));
}

}

TEST(AutomationJSONValue, ReadsEachKindOfValue)
{
    struct Case {
        const char* text;
        Value expected;
        Value::Kind kind;
    };
    const Case cases[] = {
        { "1", 1, Value::Kind::number },
        { "true", true, Value::Kind::boolean },
        { "\"1\"", "1", Value::Kind::string },
        { "[]", Value::Array {}, Value::Kind::array },
        { "{}", Value::Object {}, Value::Kind::object },
        { "[null]", Value::Array { nullptr }, Value::Kind::array },
        { "null", nullptr, Value::Kind::null },
        { "-2.5e3", -2500.0, Value::Kind::number },
        { "18446744073709551615", 18446744073709551615.0, Value::Kind::number },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        auto value = Value::parse(testCase.text);
        EXPECT_EQ(value.kind(), testCase.kind);
        EXPECT_EQ(value, testCase.expected);
    }
}

TEST(AutomationJSONValue, EqualityIsStructural)
{
    struct Case {
        const char* name;
        Value left;
        Value right;
        bool equal;
    };
    const Case cases[] = {
        { "members in either order", Value::parse(R"({"a":1,"b":2})"), Value::parse(R"({"b":2,"a":1})"), true },
        { "number 1 and true", 1, true, false },
        { "string \"1\" and number 1", "1", 1, false },
        { "string \"1\" and true", "1", true, false },
        { "null and false", nullptr, false, false },
        { "null and null", nullptr, nullptr, true },
        { "zero and negative zero", 0.0, -0.0, true },
        { "precomposed and decomposed e acute", "\xC3\xA9", "e\xCC\x81", true },
        { "keys in another canonical form", Value::Object { { "\xC3\xA9", 1 } }, Value::Object { { "e\xCC\x81", 1 } }, true },
        { "arrays keep their order", Value::Array { 1, 2 }, Value::Array { 2, 1 }, false },
        { "missing member", Value::parse(R"({"a":1})"), Value::parse(R"({"a":1,"b":null})"), false },
        { "nested difference", Value::parse(R"({"a":[{"b":true}]})"), Value::parse(R"({"a":[{"b":false}]})"), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.left == testCase.right, testCase.equal);
        EXPECT_EQ(testCase.right == testCase.left, testCase.equal);
    }
}

TEST(AutomationJSONValue, WritingANonFiniteNumberFailsWithItsPath)
{
    for (double number : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity() }) {
        SCOPED_TRACE(number);
        Value value = Value::Object { { "items", Value::Array { 1, number } } };
        auto failure = codingFailure([&] { value.toJson({ "schema" }); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), CodingError::Kind::invalidValue);
        EXPECT_EQ(failure->description(), "JSON numbers must be finite");
        EXPECT_EQ(failure->codingPath(), (CodingPath { "schema", "items", "Index 1" }));
    }
}

TEST(AutomationJSONValue, WritesIntegralNumbersAsIntegers)
{
    struct Case {
        double number;
        const char* text;
    };
    const Case cases[] = {
        { 128.0, "128" },
        { -0.0, "0" },
        { -36.0, "-36" },
        { 4294967295.0, "4294967295" },
        { 0.5, "0.5" },
        { 1e300, "1e+300" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(Value(testCase.number).serialized(), testCase.text);
    }
}

TEST(AutomationJSONValue, WrittenTextReadsBackEqual)
{
    auto value = Value::parse(R"({"type":"object","oneOf":[{"const":"a\u0000b"},{"minimum":-0.25}],"x":[true,null,"\u00e9"]})");
    EXPECT_EQ(Value::parse(value.serialized()), value);
    EXPECT_EQ(value.member("oneOf")->array()->at(0).member("const")->string()->size(), 3u);
}

TEST(AutomationJSONValue, ReadsAndWritesTextAsItsTreeDoes)
{
    // Its innermost value, under an object, is one level deeper than a value may nest.
    const std::string deep = std::string(510, '[') + "[1]" + std::string(510, ']');
    const struct {
        const char* name;
        std::string text;
        bool fails = false;
    } cases[] = {
        { "keys out of order", R"({"b":1,"a":{"d":[2,{"z":null,"y":false}],"c":true}})" },
        { "a repeated key keeps its last value", R"({"a":1,"b":2,"a":{"c":3},"c":[1],"c":"x"})" },
        { "numbers", R"([0,-0,-0.0,1.5,-36,4294967295,18446744073709551615,-9223372036854775808,1e300,2.5e-7])" },
        { "an integer beyond 64 bits", "[123456789012345678901234]" },
        { "escaped and non-ASCII text", R"({"\u00e9":"a\u0000b\n\t\"\\/\u2028\u0001","é":"\ud83d\ude00"})" },
        { "empty containers", R"({"a":[],"b":{},"c":[[],{}]})" },
        { "nested to the limit", std::string(511, '[') + "1" + std::string(511, ']') },
        { "too deep, failing in key order", R"({"b":)" + deep + R"(,"a":)" + deep + "}", true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto fromTree = [&] { return Value::fromJson(parseJson(testCase.text)); };
        if (!testCase.fails) {
            EXPECT_EQ(Value::parse(testCase.text).serialized(), fromTree().toJson().dump());
            continue;
        }
        auto failure = codingFailure([&] { Value::parse(testCase.text); });
        auto treeFailure = codingFailure([&] { fromTree(); });
        ASSERT_TRUE(failure && treeFailure);
        EXPECT_EQ(failure->description(), treeFailure->description());
        EXPECT_EQ(failure->codingPath(), treeFailure->codingPath());
        EXPECT_EQ(failure->codingPath().front(), "a");
    }
}

TEST(AutomationJSONValue, RefusesNonFiniteAndUnsupportedValuesInMemory)
{
    auto nonFinite = readFailure(nlohmann::json { { "a", { 1, std::numeric_limits<double>::quiet_NaN() } } });
    EXPECT_EQ(nonFinite.kind(), CodingError::Kind::dataCorrupted);
    EXPECT_EQ(nonFinite.description(), "JSON numbers must be finite");
    EXPECT_EQ(nonFinite.codingPath(), (CodingPath { "arguments", "a", "Index 1" }));

    auto binary = readFailure(nlohmann::json::binary({ 1, 2, 3 }));
    EXPECT_EQ(binary.description(), "Unsupported JSON value");

    auto invalidText = readFailure(nlohmann::json { { "a", std::string("\xFF") } });
    EXPECT_EQ(invalidText.kind(), CodingError::Kind::dataCorrupted);
}

TEST(AutomationJSONValue, RefusesMalformedTooDeepAndNonUtf8Text)
{
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string deepObjects;
    for (int level = 0; level < 100000; ++level)
        deepObjects += "{\"a\":";
    deepObjects += "1" + std::string(100000, '}');
    const std::string texts[] = { deep, deepObjects, "1e400", "[1,", std::string("\"\xC3\x28\""), "" };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        auto failure = codingFailure([&] { Value::parse(text); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), CodingError::Kind::dataCorrupted);
    }
}

TEST(AutomationJSONValue, RefusesATreeBuiltTooDeepInMemory)
{
    nlohmann::json deep = 1;
    for (int level = 0; level < 600; ++level)
        deep = nlohmann::json::array({ std::move(deep) });
    EXPECT_EQ(readFailure(deep).kind(), CodingError::Kind::dataCorrupted);
}

TEST(AutomationJSONValue, ACopyIsIndependentOfItsOriginal)
{
    Value original = Value::Object { { "list", Value::Array { 1 } } };
    Value copy = original;
    copy.object()->at("list").array()->push_back(2);
    (*copy.object())["extra"] = true;
    EXPECT_EQ(original, (Value::Object { { "list", Value::Array { 1 } } }));
    EXPECT_NE(copy, original);
}

}
