#include "platform/json/JsonSchemaGuards.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace jsonSchemaGuardsTests {

using namespace kestrovane;
using nlohmann::json;

namespace {

const std::string uuidPattern = "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$";

}

TEST(JsonSchemaGuards, AddsTheUuidPatternBesideEveryUuidFormatOnly)
{
    auto schema = json::parse(R"({
        "type": "object",
        "properties": {
            "id": {"type": "string", "format": "uuid"},
            "when": {"type": "string", "format": "date-time"},
            "list": {"type": "array", "items": {"format": "uuid"}},
            "either": {"anyOf": [{"format": "uuid"}, {"type": "null"}]}
        }
    })");
    auto guarded = JsonSchemaGuards::withUuidPatterns(schema);
    EXPECT_EQ(guarded["properties"]["id"]["pattern"], uuidPattern);
    EXPECT_EQ(guarded["properties"]["list"]["items"]["pattern"], uuidPattern);
    EXPECT_EQ(guarded["properties"]["either"]["anyOf"][0]["pattern"], uuidPattern);
    EXPECT_FALSE(guarded["properties"]["when"].contains("pattern"));
    EXPECT_FALSE(guarded["properties"]["either"]["anyOf"][1].contains("pattern"));
    // Nothing else changes.
    guarded["properties"]["id"].erase("pattern");
    guarded["properties"]["list"]["items"].erase("pattern");
    guarded["properties"]["either"]["anyOf"][0].erase("pattern");
    EXPECT_EQ(guarded, schema);
}

TEST(JsonSchemaGuards, NamesThePathOfTheFirstNul)
{
    struct Case {
        const char* name;
        json value;
        std::optional<std::string> path;
    };
    std::vector<Case> cases = {
        { "plain value", json::parse(R"({"a":"x","b":[1,"y",{"c":null}]})"), std::nullopt },
        { "top-level string", json(std::string("a\0b", 3)), "$" },
        { "member", json { { "path", std::string("/a\0b", 4) } }, "$.path" },
        { "array element", json { { "list", { "ok", std::string("\0", 1) } } }, "$.list[1]" },
        { "nested object in array", json::array({ json::object(), json { { "t", std::string("\0", 1) } } }), "$[1].t" },
        { "member name", json { { "outer", json { { std::string("k\0", 2), 1 } } } }, "$.outer" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(JsonSchemaGuards::nulPath(testCase.value), testCase.path);
    }
}

}
