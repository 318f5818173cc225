#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonParsing.h"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace jsonNumbersTests {

using namespace kestrovane;

namespace {

template<typename Read>
std::optional<CodingError::Kind> failureKind(Read read, std::string_view text)
{
    try {
        read(parseJson(text), CodingPath { "root", "count" });
    } catch (const CodingError& error) {
        EXPECT_EQ(error.codingPath(), (CodingPath { "root", "count" }));
        return error.kind();
    }
    return std::nullopt;
}

}

TEST(JsonNumbers, UnsignedReadersRefuseNegativeFractionalAndForeignValues)
{
    using Kind = CodingError::Kind;
    struct Case {
        const char* text;
        std::optional<Kind> uint32Failure;
        std::optional<Kind> uint64Failure;
    };
    const Case cases[] = {
        { "-1", Kind::dataCorrupted, Kind::dataCorrupted },
        { "1.5", Kind::dataCorrupted, Kind::dataCorrupted },
        { "\"1\"", Kind::typeMismatch, Kind::typeMismatch },
        { "true", Kind::typeMismatch, Kind::typeMismatch },
        { "null", Kind::typeMismatch, Kind::typeMismatch },
        { "4294967295", std::nullopt, std::nullopt },
        { "4294967296", Kind::dataCorrupted, std::nullopt },
        { "18446744073709551615", Kind::dataCorrupted, std::nullopt },
        { "18446744073709551616", Kind::dataCorrupted, Kind::dataCorrupted },
        { "2.0", std::nullopt, std::nullopt },
        { "-0", std::nullopt, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(failureKind(readUInt32, testCase.text), testCase.uint32Failure);
        EXPECT_EQ(failureKind(readUInt64, testCase.text), testCase.uint64Failure);
    }
}

TEST(JsonNumbers, ReadsTheWholeRangeOfEachType)
{
    EXPECT_EQ(readUInt64(parseJson("18446744073709551615")), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(readInt64(parseJson("-9223372036854775808")), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(readInt64(parseJson("9223372036854775807")), std::numeric_limits<std::int64_t>::max());
    EXPECT_THROW(readInt64(parseJson("9223372036854775808")), CodingError);
    EXPECT_EQ(readInt32(parseJson("-2147483648")), std::numeric_limits<std::int32_t>::min());
    EXPECT_THROW(readInt32(parseJson("-2147483649")), CodingError);
    EXPECT_EQ(readUInt32(parseJson("4294967295")), 4294967295u);
    EXPECT_EQ(readInt64(parseJson("-42.0")), -42);
}

TEST(JsonNumbers, DoublesAcceptEveryNumberKindOnly)
{
    EXPECT_DOUBLE_EQ(readDouble(parseJson("0.25")), 0.25);
    EXPECT_DOUBLE_EQ(readDouble(parseJson("-3")), -3.0);
    EXPECT_DOUBLE_EQ(readDouble(parseJson("18446744073709551615")), 18446744073709551615.0);
    EXPECT_THROW(readDouble(parseJson("\"0.25\"")), CodingError);
}

TEST(JsonNumbers, RangeCheckedReadNamesTheBounds)
{
    EXPECT_EQ(readInt64InRange(parseJson("7"), 0, 10), 7);
    try {
        readInt64InRange(parseJson("11"), 0, 10, { "limit" });
        FAIL();
    } catch (const CodingError& error) {
        EXPECT_EQ(error.kind(), CodingError::Kind::dataCorrupted);
        EXPECT_NE(error.message().find("outside 0 to 10"), std::string::npos);
        EXPECT_NE(error.message().find("limit"), std::string::npos);
    }
}

}
