#include "platform/json/CodingError.h"
#include "platform/json/JsonText.h"
#include "platform/json/KeyedWriter.h"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace jsonTextTests {

using namespace kestrovane;

namespace {

nlohmann::json sampleDocument()
{
    return nlohmann::json::parse(R"({
        "zeta": [1, 2.5, -3, 1e300, 0.1, -0.0, 18446744073709551615, "z"],
        "alpha": {"empty object": {}, "empty array": [], "text": "line\nbreak \"quoted\" tab\t \u0001 caf\u00e9 \ud83d\ude00 \u007f",
                  "nested": [[[]], [{"b": null, "a": true}], {}]},
        "project": {"name": "Demo", "recording": {"rate": 120, "samples": [], "zone": {"inner": [1]}}, "after": 1},
        "": "empty key"
    })");
}

// The members of one element, given in no particular order and one of them twice, to any keyed writer.
template<typename Writer>
void writeSampleMembers(Writer& writer, std::size_t index)
{
    writer.writeDouble("t", static_cast<double>(index) / 120);
    writer.writeString("label", "line\n" + std::to_string(index) + (index % 2 ? " caf\u00e9" : ""));
    writer.writeBool("pressed", index % 3 == 0);
    writer.writeInt64("delta", -static_cast<std::int64_t>(index));
    writer.writeUInt64("code", std::numeric_limits<std::uint64_t>::max() - index);
    writer.writeString("kind", "pointer");
    writer.writeDouble("t", static_cast<double>(index) / 60);
}

// Each writer with the indentation of the library's writer it matches (-1: none at all).
struct Layout {
    const char* name;
    std::string (*write)(const nlohmann::json&, const StreamedJsonArrays&);
    int indent;
};
const Layout layouts[] = { { "pretty", prettyJsonText, 2 }, { "compact", compactJsonText, -1 } };

nlohmann::json sampleElement(std::size_t index)
{
    nlohmann::json element;
    KeyedWriter writer(element);
    writeSampleMembers(writer, index);
    return element;
}

}

TEST(JsonText, WritesWhatTheLibraryWrites)
{
    const nlohmann::json values[] = { sampleDocument(), nlohmann::json::object(), nlohmann::json::array(), 1.5, "text", nullptr };
    for (const auto& layout : layouts) {
        for (const auto& value : values) {
            SCOPED_TRACE(std::string(layout.name) + " " + value.dump());
            EXPECT_EQ(layout.write(value, {}), value.dump(layout.indent));
        }
    }
}

TEST(JsonText, WritesEveryNumberAndStringAsTheLibraryDoes)
{
    nlohmann::json values = nlohmann::json::array({ 0.0, -0.0, 1.0, -1.5, 1e15, 1e16, 1e-4, 1e-5, 5e-324, 2.2250738585072014e-308,
        1.7976931348623157e308, 0.1, 1.0 / 3, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max(), 0, -7 });
    std::mt19937_64 random(7);
    while (values.size() < 5000) {
        double number = std::bit_cast<double>(random());
        if (std::isfinite(number))
            values.push_back(number);
        values.push_back(std::uniform_real_distribution<double>(-2, 2)(random));
    }
    for (int byte = 0; byte < 0x80; ++byte)
        values.push_back(std::string("a") + static_cast<char>(byte) + "z");
    values.push_back("caf\u00e9 \u2603 \U0001F600");
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        EXPECT_EQ(layout.write(values, {}), values.dump(layout.indent));
    }
}

TEST(JsonText, WritesStreamedArraysInPlace)
{
    const std::pair<Layout, std::size_t> cases[] = { { layouts[0], 0 }, { layouts[0], 1 }, { layouts[0], 3 }, { layouts[1], 0 }, { layouts[1], 3 } };
    for (const auto& [layout, count] : cases) {
        SCOPED_TRACE(testing::Message() << layout.name << " " << count);
        auto tree = sampleDocument();
        StreamedJsonArrays streamed;
        streamed.add({ "project", "recording", "samples" }, count, [](std::size_t index, StreamedObjectWriter& element) { writeSampleMembers(element, index); });
        streamed.add({ "zeta" }, 3, [](std::size_t index, StreamedObjectWriter& element) {
            if (index > 0)
                element.writeUInt64("i", index);
        });

        auto expected = tree;
        for (std::size_t index = 0; index < count; ++index)
            expected["project"]["recording"]["samples"].push_back(sampleElement(index));
        expected["zeta"] = nlohmann::json::parse(R"([{}, {"i": 1}, {"i": 2}])");
        EXPECT_EQ(layout.write(tree, streamed), expected.dump(layout.indent));
    }
}

TEST(JsonText, StreamedElementsWhoseKeysChangeWriteAsTheirTrees)
{
    // Each element's keys in the order written; a key given twice keeps its later value.
    const std::vector<std::vector<std::string>> elementKeys = {
        { "a", "b", "c" }, { "a", "b", "c" }, { "b", "a", "c" }, { "a", "b", "a", "c" }, { "a", "b" }, { "a", "b", "c", "d" },
        {}, { "a", "b", "c" }, { "a", "b", "c", "c" }, { "a", "x", "c" }, { "a\n", "b" },
    };
    auto writeElement = [&](std::size_t index, auto& writer) {
        double value = 0;
        for (const auto& key : elementKeys[index])
            writer.writeDouble(key, static_cast<double>(index) + (value += 0.25));
    };
    nlohmann::json tree = { { "list", nlohmann::json::array() } };
    StreamedJsonArrays streamed;
    streamed.add({ "list" }, elementKeys.size(), [&](std::size_t index, StreamedObjectWriter& element) { writeElement(index, element); });

    auto expected = tree;
    for (std::size_t index = 0; index < elementKeys.size(); ++index) {
        nlohmann::json element = nlohmann::json::object();
        KeyedWriter writer(element);
        writeElement(index, writer);
        expected["list"].push_back(element);
    }
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        EXPECT_EQ(layout.write(tree, streamed), expected.dump(layout.indent));
    }
}

TEST(JsonText, AnElementThatFailsToEncodeFailsTheWrite)
{
    auto tree = sampleDocument();
    StreamedJsonArrays streamed;
    streamed.add({ "project", "recording", "samples" }, 3, [](std::size_t index, StreamedObjectWriter& element) {
        element.writeDouble("t", index == 2 ? std::nan("") : 1.0);
    });
    try {
        prettyJsonText(tree, streamed);
        ADD_FAILURE() << "written";
    } catch (const CodingError& error) {
        EXPECT_EQ(error.kind(), CodingError::Kind::invalidValue);
        EXPECT_EQ(error.codingPath(), (CodingPath { "project", "recording", "samples", "Index 2", "t" }));
    }
}

TEST(JsonText, RefusesWhatTheLibraryRefuses)
{
    nlohmann::json tree = { { "project", { { "name", "\xff" }, { "samples", nlohmann::json::array() } } } };
    StreamedJsonArrays none;
    none.add({ "project", "samples" }, 0, [](std::size_t, StreamedObjectWriter&) {});
    EXPECT_THROW(prettyJsonText(tree, none), nlohmann::json::type_error);
    EXPECT_THROW(tree.dump(2), nlohmann::json::type_error);

    tree["project"]["name"] = "Demo";
    StreamedJsonArrays invalid;
    invalid.add({ "project", "samples" }, 1, [](std::size_t, StreamedObjectWriter& element) { element.writeString("label", "\xc3"); });
    EXPECT_THROW(prettyJsonText(tree, invalid), nlohmann::json::type_error);
}

TEST(JsonText, AStreamWithoutAPlaceInTheTreeIsAnError)
{
    StreamedJsonArrays streamed;
    streamed.add({ "project", "missing" }, 1, [](std::size_t, StreamedObjectWriter&) {});
    EXPECT_THROW(prettyJsonText(sampleDocument(), streamed), std::logic_error);
}

}
