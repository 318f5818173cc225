#include "app/model/coding/PersistedJSONValue.h"
#include "app/model/tests/ModelTestSupport.h"

#include <limits>
#include <string>

namespace persistedJSONValueTests {

using namespace kestrovane;
using Kind = PersistedJSONValue::Kind;

TEST(PersistedJSONValue, RoundTripKeepsEveryJsonType)
{
    struct Case {
        const char* text;
        Kind kind;
    };
    const Case cases[] = {
        { "42", Kind::integer },
        { "-7", Kind::integer },
        { "9223372036854775807", Kind::integer },
        { "9223372036854775808", Kind::unsignedInteger },
        { "18446744073709551615", Kind::unsignedInteger },
        { "0.25", Kind::number },
        { "2.0", Kind::number },
        { "true", Kind::boolean },
        { "\"x\"", Kind::string },
        { "null", Kind::null },
        { "[1,\"a\"]", Kind::array },
        { "{\"k\":{}}", Kind::object },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        auto json = parseJson(testCase.text);
        auto value = PersistedJSONValue::decode(json);
        EXPECT_EQ(value.kind(), testCase.kind);
        auto written = PersistedJSONValue::encode(value);
        // A non-negative integer parses as unsigned but is written back from the signed case; the
        // text and the integer-or-float distinction are what a reader sees.
        EXPECT_EQ(written.is_number_float(), json.is_number_float());
        if (testCase.kind == Kind::unsignedInteger) {
            EXPECT_TRUE(written.is_number_unsigned());
        }
        EXPECT_EQ(written.dump(), json.dump());
        EXPECT_EQ(PersistedJSONValue::decode(written), value);
    }
    EXPECT_EQ(PersistedJSONValue::decode(parseJson("18446744073709551615")).asUnsignedInteger(),
        std::numeric_limits<std::uint64_t>::max());
}

TEST(PersistedJSONValue, IntegerUnsignedAndNumberOneAreThreeDifferentValues)
{
    auto integer = PersistedJSONValue::integer(1);
    auto unsignedInteger = PersistedJSONValue::unsignedInteger(1);
    auto number = PersistedJSONValue::number(1.0);
    EXPECT_NE(integer, unsignedInteger);
    EXPECT_NE(integer, number);
    EXPECT_NE(unsignedInteger, number);
    EXPECT_EQ(PersistedJSONValue::number(0.0), PersistedJSONValue::number(-0.0));
    EXPECT_EQ(hashValue(PersistedJSONValue::number(0.0)), hashValue(PersistedJSONValue::number(-0.0)));
}

TEST(PersistedJSONValue, ObjectsCompareAsMapsAndArraysInOrder)
{
    auto first = PersistedJSONValue::decode(parseJson(R"({"a": 1, "b": [1, 2]})"));
    auto reordered = PersistedJSONValue::decode(parseJson(R"({"b": [1, 2], "a": 1})"));
    auto swapped = PersistedJSONValue::decode(parseJson(R"({"a": 1, "b": [2, 1]})"));
    EXPECT_EQ(first, reordered);
    EXPECT_EQ(hashValue(first), hashValue(reordered));
    EXPECT_NE(first, swapped);
}

TEST(PersistedJSONValue, CopiesAreIndependent)
{
    auto original = PersistedJSONValue::decode(parseJson(R"({"list": [1, 2]})"));
    auto copy = original;
    auto members = copy.asObject();
    members["list"] = PersistedJSONValue::null();
    copy = PersistedJSONValue::object(members);
    EXPECT_EQ(original.asObject().at("list").kind(), Kind::array);
    EXPECT_NE(original, copy);
}

TEST(PersistedJSONValue, NonFiniteNumbersAreUnsupported)
{
    nlohmann::json value = { { "ok", 1 }, { "bad", std::numeric_limits<double>::quiet_NaN() } };
    auto error = codingFailure([&] { PersistedJSONValue::decode(value, { "project", "future" }); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), CodingError::Kind::dataCorrupted);
    EXPECT_EQ(error->description(), "Unsupported JSON value");
    EXPECT_EQ(error->codingPath(), (CodingPath { "project", "future", "bad" }));

    auto writeError = codingFailure([] { PersistedJSONValue::encode(PersistedJSONValue::number(INFINITY), { "x" }); });
    ASSERT_TRUE(writeError);
    EXPECT_EQ(writeError->kind(), CodingError::Kind::invalidValue);
}

TEST(PersistedJSONValue, NestingBeyondTheParserLimitFailsInsteadOfOverflowingTheStack)
{
    // Built in memory, where the parser's depth limit never applied.
    nlohmann::json deep = nlohmann::json::array();
    for (int level = 0; level < 2000; ++level)
        deep = nlohmann::json::array({ std::move(deep) });
    auto error = codingFailure([&] { PersistedJSONValue::decode(deep); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), CodingError::Kind::dataCorrupted);

    nlohmann::json fine = nlohmann::json::array();
    for (int level = 0; level < 400; ++level)
        fine = nlohmann::json::array({ std::move(fine) });
    EXPECT_EQ(PersistedJSONValue::encode(PersistedJSONValue::decode(fine)), fine);
}

}
