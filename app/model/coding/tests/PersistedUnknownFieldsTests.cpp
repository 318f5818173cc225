#include "app/model/coding/PersistedUnknownFields.h"
#include "app/model/project/ProjectUnknownFields.h"
#include "app/model/tests/ModelTestSupport.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <array>

namespace persistedUnknownFieldsTests {

using namespace kestrovane;

namespace {

constexpr std::array<std::string_view, 2> ownKeys { "name", "volume" };

PersistedJSONValue::Object carriedOf(const char* text)
{
    auto value = parseJson(text);
    KeyedReader reader(value, { "project" });
    return PersistedUnknownFields::decode(reader, ownKeys);
}

}

TEST(PersistedUnknownFields, CarriesEveryUnknownMemberAndWritesItBack)
{
    const char* text = R"({"name": "Demo", "volume": 1, "Name": "other case", "future": {"nested": [1, {"deep": null}]},
        "nothing": null, "huge": 18446744073709551615})";
    auto carried = carriedOf(text);
    EXPECT_EQ(carried.size(), 4u);
    EXPECT_TRUE(carried.contains("Name"));
    EXPECT_EQ(carried.at("nothing").kind(), PersistedJSONValue::Kind::null);

    nlohmann::json object;
    KeyedWriter writer(object);
    writer.writeString("name", "Demo");
    writer.writeDouble("volume", 1);
    PersistedUnknownFields::encode(carried, writer, ownKeys);
    EXPECT_EQ(object, parseJson(text));

    KeyedReader again(object);
    EXPECT_EQ(PersistedUnknownFields::decode(again, ownKeys), carried);
}

TEST(PersistedUnknownFields, ACarriedMemberUnderAnOwnKeyIsNeverWritten)
{
    PersistedJSONValue::Object carried { { "name", PersistedJSONValue::string("shadow") }, { "extra", PersistedJSONValue::integer(1) } };
    nlohmann::json object;
    KeyedWriter writer(object);
    writer.writeString("name", "Demo");
    PersistedUnknownFields::encode(carried, writer, ownKeys);
    EXPECT_EQ(object, parseJson(R"({"name": "Demo", "extra": 1})"));
}

TEST(PersistedUnknownFields, OnlyOwnKeysGiveAnEmptyMapAndAnEmptyMapAddsNothing)
{
    EXPECT_TRUE(carriedOf(R"({"name": "x"})").empty());
    nlohmann::json object;
    KeyedWriter writer(object);
    PersistedUnknownFields::encode({}, writer, ownKeys);
    EXPECT_EQ(object, nlohmann::json::object());
}

TEST(PersistedUnknownFields, AnUnreadableCarriedValueFailsTheRecord)
{
    nlohmann::json value = { { "name", "x" }, { "future", std::numeric_limits<double>::infinity() } };
    KeyedReader reader(value, { "project" });
    auto error = codingFailure([&] { PersistedUnknownFields::decode(reader, ownKeys); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), "Unsupported JSON value");
    EXPECT_EQ(error->codingPath(), (CodingPath { "project", "future" }));
}

TEST(ProjectUnknownFields, EqualityCoversAllFourMaps)
{
    ProjectUnknownFields base;
    base.project["a"] = PersistedJSONValue::integer(1);
    auto number = base;
    number.project["a"] = PersistedJSONValue::number(1.0);
    EXPECT_NE(base, number);

    auto extra = base;
    extra.document["b"] = PersistedJSONValue::null();
    EXPECT_NE(base, extra);

    auto raw = base;
    raw.rawValues["cursorStyle"] = { "sparkle", "default", std::nullopt };
    EXPECT_NE(base, raw);

    auto editor = base;
    editor.editorStateRawValues["mosaicStyle"] = { "crystal", "pixelate", std::nullopt };
    EXPECT_NE(base, editor);
    EXPECT_EQ(base, ProjectUnknownFields(base));
}

TEST(PersistedUnknownFields, KeysCompareByCanonicalEquivalenceButNotByCase)
{
    // "café" as one precomposed letter and as e plus a combining accent are the same key.
    constexpr std::array<std::string_view, 1> accentedKeys { "caf\xC3\xA9" };
    auto value = parseJson(R"({"cafe\u0301": 1, "CAF\u00c9": 2, "\u212a": 3})");
    KeyedReader reader(value);
    auto carried = PersistedUnknownFields::decode(reader, accentedKeys);
    EXPECT_EQ(carried.size(), 2u);
    EXPECT_FALSE(carried.contains("cafe\xCC\x81"));
    EXPECT_TRUE(carried.contains("CAF\xC3\x89"));

    // The Kelvin sign decomposes to a plain K, so it would duplicate an own "K" in the file.
    constexpr std::array<std::string_view, 1> kelvinKeys { "K" };
    PersistedJSONValue::Object withKelvin { { "\xE2\x84\xAA", PersistedJSONValue::integer(3) }, { "k", PersistedJSONValue::integer(4) } };
    nlohmann::json object;
    KeyedWriter writer(object);
    writer.writeInt64("K", 1);
    PersistedUnknownFields::encode(withKelvin, writer, kelvinKeys);
    EXPECT_EQ(object, parseJson(R"({"K": 1, "k": 4})"));
}

}
