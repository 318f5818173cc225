#include "platform/json/EnumRawValues.h"
#include "platform/json/JsonParsing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane {

enum class Fruit { apple, pear, darkCherry };

template<>
struct EnumRawValues<Fruit> {
    static constexpr std::string_view typeName = "Fruit";
    static constexpr RawValueCase<Fruit> cases[] = {
        { Fruit::apple, "apple" },
        { Fruit::pear, "pear" },
        { Fruit::darkCherry, "cherry" },
    };
};

}

using namespace kestrovane;

TEST(EnumRawValues, MapsBothWaysThroughOneTable)
{
    EXPECT_EQ(rawValue(Fruit::darkCherry), "cherry");
    EXPECT_EQ(enumFromRawValue<Fruit>("cherry"), Fruit::darkCherry);
    EXPECT_EQ(enumFromRawValue<Fruit>("Cherry"), std::nullopt);
    EXPECT_EQ(enumFromRawValue<Fruit>("darkCherry"), std::nullopt);
    constexpr auto all = allCases<Fruit>();
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2], Fruit::darkCherry);
}

TEST(EnumRawValues, StrictDecodingRefusesUnknownStringsAndOtherTypes)
{
    EXPECT_EQ(decodeEnum<Fruit>(parseJson("\"pear\""), {}), Fruit::pear);
    try {
        decodeEnum<Fruit>(parseJson("\"plum\""), { "fruit" });
        ADD_FAILURE();
    } catch (const CodingError& error) {
        EXPECT_EQ(error.kind(), CodingError::Kind::dataCorrupted);
        EXPECT_EQ(error.codingPath(), (CodingPath { "fruit" }));
    }
    try {
        decodeEnum<Fruit>(parseJson("1"), { "fruit" });
        ADD_FAILURE();
    } catch (const CodingError& error) {
        EXPECT_EQ(error.kind(), CodingError::Kind::typeMismatch);
    }
}

namespace {

enum class Colour { red, green };

}

template<>
struct kestrovane::EnumRawValues<Colour> {
    [[maybe_unused]] static constexpr std::string_view typeName = "Colour";
    static constexpr RawValueCase<Colour> cases[] = { { Colour::red, "red" }, { Colour::green, "green" } };
    static constexpr RawValueCase<Colour> olderRawValues[] = { { Colour::green, "verdant" } };
    static constexpr Colour decodingFallback = Colour::red;
};

TEST(EnumRawValues, ATypeWithAFallbackReadsOlderSpellingsAndFallsBack)
{
    EXPECT_EQ(decodeEnum<Colour>(parseJson(R"("verdant")"), {}), Colour::green);
    EXPECT_EQ(decodeEnum<Colour>(parseJson(R"("blue")"), {}), Colour::red);
    EXPECT_EQ(enumFromRawValue<Colour>("verdant"), std::nullopt);
    EXPECT_EQ(encodeEnum(Colour::green), parseJson(R"("green")"));
    EXPECT_THROW(decodeEnum<Colour>(parseJson("3"), {}), CodingError);
}
