#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonParsing.h"
#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace keyedCodingTests {

using namespace kestrovane;

namespace {

template<typename Read>
CodingError failure(Read read)
{
    try {
        read();
    } catch (const CodingError& error) {
        return error;
    }
    ADD_FAILURE() << "no error";
    return CodingError(CodingError::Kind::invalidValue, {}, "none");
}

}

TEST(KeyedReader, TellsMissingFromNullMembers)
{
    auto object = parseJson(R"({"present": 1, "empty": null})");
    KeyedReader reader(object, { "project" });
    EXPECT_TRUE(reader.contains("empty"));
    EXPECT_FALSE(reader.hasValue("empty"));
    EXPECT_FALSE(reader.contains("missing"));
    EXPECT_TRUE(reader.hasValue("present"));

    auto missing = failure([&] { reader.readDouble("missing"); });
    EXPECT_EQ(missing.kind(), CodingError::Kind::keyNotFound);
    EXPECT_EQ(missing.codingPath(), (CodingPath { "project", "missing" }));

    auto null = failure([&] { reader.readDouble("empty"); });
    EXPECT_EQ(null.kind(), CodingError::Kind::valueNotFound);
    EXPECT_EQ(null.codingPath(), (CodingPath { "project", "empty" }));

    EXPECT_EQ(reader.readDoubleIfPresent("empty"), std::nullopt);
    EXPECT_EQ(reader.readDoubleIfPresent("missing"), std::nullopt);
    EXPECT_EQ(reader.readDoubleIfPresent("present"), 1.0);
}

TEST(KeyedReader, ReportsWrongTypesWithThePathOfTheMember)
{
    auto object = parseJson(R"({"name": 3, "flag": "yes", "speed": "fast", "count": 1.5, "big": 9223372036854775808})");
    KeyedReader reader(object, { "clips", "Index 2" });
    struct Case {
        const char* key;
        std::function<void()> read;
        CodingError::Kind kind;
    };
    const Case cases[] = {
        { "name", [&] { reader.readString("name"); }, CodingError::Kind::typeMismatch },
        { "flag", [&] { reader.readBool("flag"); }, CodingError::Kind::typeMismatch },
        { "speed", [&] { reader.readDouble("speed"); }, CodingError::Kind::typeMismatch },
        { "count", [&] { reader.readInt64("count"); }, CodingError::Kind::dataCorrupted },
        { "big", [&] { reader.readInt64IfPresent("big"); }, CodingError::Kind::dataCorrupted },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.key);
        auto error = failure(testCase.read);
        EXPECT_EQ(error.kind(), testCase.kind);
        EXPECT_EQ(error.codingPath(), (CodingPath { "clips", "Index 2", testCase.key }));
        EXPECT_NE(error.message().find(std::string("clips.Index 2.") + testCase.key), std::string::npos);
    }
}

TEST(KeyedReader, RefusesAValueThatIsNotAnObject)
{
    for (const char* text : { "[]", "1", "\"x\"", "null", "true" }) {
        SCOPED_TRACE(text);
        auto value = parseJson(text);
        auto error = failure([&] { KeyedReader reader(value, { "look" }); });
        EXPECT_EQ(error.kind(), CodingError::Kind::typeMismatch);
        EXPECT_EQ(error.codingPath(), (CodingPath { "look" }));
    }
}

TEST(KeyedReader, ReadsNumbersByTheirKind)
{
    auto object = parseJson(R"({"double": 2, "fraction": 0.25, "integer": -7, "floatInteger": 2.0})");
    KeyedReader reader(object);
    EXPECT_EQ(reader.readDouble("double"), 2.0);
    EXPECT_EQ(reader.readDouble("fraction"), 0.25);
    EXPECT_EQ(reader.readInt64("integer"), -7);
    EXPECT_EQ(reader.readInt64("floatInteger"), 2);
}

TEST(KeyedReader, ReadsArraysElementByElementWithIndexedPaths)
{
    auto object = parseJson(R"({"values": [1, 2, "three"]})");
    KeyedReader reader(object);
    auto error = failure([&] {
        reader.decode("values", [](const nlohmann::json& value, const CodingPath& path) {
            return readArray(value, path, readDouble);
        });
    });
    EXPECT_EQ(error.kind(), CodingError::Kind::typeMismatch);
    EXPECT_EQ(error.codingPath(), (CodingPath { "values", "Index 2" }));

    auto good = parseJson(R"([0.5, 1])");
    EXPECT_EQ(readArray(good, {}, readDouble), (std::vector<double> { 0.5, 1.0 }));
    EXPECT_THROW(readArray(parseJson("{}"), {}, readDouble), CodingError);
}

TEST(KeyedReader, DecodesOptionalMembersWithADecodingFunction)
{
    auto object = parseJson(R"({"label": "x", "none": null})");
    KeyedReader reader(object);
    EXPECT_EQ(reader.decodeIfPresent("label", readString), std::optional<std::string>("x"));
    EXPECT_EQ(reader.decodeIfPresent("none", readString), std::nullopt);
    EXPECT_EQ(reader.decodeIfPresent("absent", readString), std::nullopt);
}

TEST(KeyedWriter, RefusesNonFiniteNumbersNamingTheMember)
{
    const double values[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity() };
    for (double value : values) {
        SCOPED_TRACE(value);
        nlohmann::json object;
        KeyedWriter writer(object, { "project" });
        auto error = failure([&] { writer.writeDouble("canvasScale", value); });
        EXPECT_EQ(error.kind(), CodingError::Kind::invalidValue);
        EXPECT_EQ(error.codingPath(), (CodingPath { "project", "canvasScale" }));
        EXPECT_FALSE(object.contains("canvasScale"));
    }
}

TEST(KeyedWriter, WritesEveryKindOfMember)
{
    nlohmann::json object;
    KeyedWriter writer(object);
    writer.writeString("name", "Demo");
    writer.writeBool("flag", true);
    writer.writeDouble("scale", 0.5);
    writer.writeInt64("version", -3);
    writer.writeUInt64("big", 18446744073709551615ull);
    writer.writeDoubleIfPresent("absent", std::nullopt);
    writer.writeInt64IfPresent("present", 30);
    writer.encodeIfPresent("child", std::optional<double>(1.5),
        [](double value, const CodingPath& path) { return nlohmann::json(requireFinite(value, path)); });
    EXPECT_EQ(object.dump(),
        R"({"big":18446744073709551615,"child":1.5,"flag":true,"name":"Demo","present":30,"scale":0.5,"version":-3})");
}

}
