#include "mcp-server/server/ArgumentSentence.h"

#include "contract/AutomationContractRegistry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace argumentSentenceTests {

using namespace kestrovane::mcpserver;
using nlohmann::json;

namespace {

const json markSchema = json::parse(R"({
    "type": "object",
    "additionalProperties": false,
    "required": ["projectId", "kind"],
    "properties": {
        "projectId": {"type": "string", "format": "uuid", "minLength": 36, "maxLength": 36},
        "kind": {"type": "string", "enum": ["arrow", "text", "box"]},
        "label": {"type": "string", "minLength": 1, "maxLength": 4},
        "at": {"type": "number", "minimum": 0},
        "opacity": {"type": "number", "exclusiveMinimum": 0, "maximum": 1},
        "repeat": {"type": "integer"},
        "visible": {"type": "boolean"},
        "style": {"type": "object", "additionalProperties": false, "properties": {"color": {"type": "string"}, "width": {"type": "number"}}},
        "points": {"type": "array", "items": {"type": "object", "required": ["x"], "properties": {"x": {"type": "number"}}}},
        "note": {"anyOf": [{"type": "string", "maxLength": 3}, {"type": "null"}]}
    }
})");

const std::string project = "6F1D2B7C-0A4E-4C1B-9E55-3D2C8B1A7F10";

json contractSchema(std::string_view tool)
{
    for (const auto& definition : kestrovane::AutomationContractRegistry::tools()) {
        if (kestrovane::rawValue(definition.name) == tool)
            return json::parse(definition.inputSchema.serialized());
    }
    return json();
}

}

TEST(ArgumentSentence, NamesTheFieldWhatItTakesAndWhatCame)
{
    struct Case {
        const char* name;
        json schema;
        json arguments;
        std::optional<std::string> sentence;
    };
    const auto mark = [](json extra) {
        json arguments { { "projectId", project }, { "kind", "arrow" } };
        arguments.update(extra);
        return arguments;
    };
    const std::vector<Case> cases {
        { "a text where a boolean goes", contractSchema("status"), { { "includeServerIdentity", "yes" } },
            R"(includeServerIdentity must be true or false, not "yes")" },
        { "a number where a boolean goes", markSchema, mark({ { "visible", 1 } }), "visible must be true or false, not 1" },
        { "a missing field of a contract tool", contractSchema("inspect_project"), json::object(),
            R"(action is missing; it must be one of "info", "text", "captions" or "preview")" },
        { "a missing field in the schema's order", markSchema, json::object(), "projectId is missing; it must be a UUID returned by Kestrovane" },
        { "a required entry that is not a name", json::parse(R"({"type":"object","required":[3,"a"],"properties":{"a":{"type":"string"}}})"),
            json::object(), "a is missing; it must be a string" },
        { "a word outside the enumeration", markSchema, mark({ { "kind", "circle" } }), R"(kind must be one of "arrow", "text" or "box", not "circle")" },
        { "a field the tool does not take", markSchema, mark({ { "zoom", 2 } }),
            "zoom is not a field of this tool; the accepted fields are at, kind, label, note, opacity, points, projectId, repeat, style and visible" },
        { "a field of a nested object", markSchema, mark({ { "color", "red" } }),
            "color is not a field of this tool (it belongs inside style); the accepted fields are at, kind, label, note, opacity, points, projectId, "
            "repeat, style and visible" },
        { "a field of two nested objects",
            json::parse(R"({"type":"object","additionalProperties":false,"properties":{"size":{"type":"object","properties":{"x":{}}},)"
                        R"("at":{"type":"object","properties":{"x":{}}}}})"),
            { { "x", 1 } }, "x is not a field of this tool (it belongs inside at or size); the accepted fields are at and size" },
        { "an unknown member of a nested object", markSchema, mark({ { "style", { { "colour", "red" } } } }),
            "style.colour is not a field of style; the accepted fields are color and width" },
        { "a malformed identifier", markSchema, mark({ { "projectId", "p1" } }), R"(projectId must be a UUID returned by Kestrovane, not "p1")" },
        { "an empty text", markSchema, mark({ { "label", "" } }), "label must not be empty" },
        { "a text too long", markSchema, mark({ { "label", "arrows" } }), "label must be at most 4 characters long, not 6 characters" },
        { "a number under its minimum", markSchema, mark({ { "at", -0.5 } }), "at must be at least 0, not -0.5" },
        { "a number over its maximum", markSchema, mark({ { "opacity", 2 } }), "opacity must be at most 1, not 2" },
        { "a number at its exclusive minimum", markSchema, mark({ { "opacity", 0 } }), "opacity must be greater than 0, not 0" },
        { "a fraction where a whole number goes", markSchema, mark({ { "repeat", 1.5 } }), "repeat must be a whole number, not 1.5" },
        { "a text where an object goes", markSchema, mark({ { "style", "bold" } }), R"(style must be an object, not "bold")" },
        { "an element of an array", markSchema, mark({ { "points", json::parse(R"([{"x":1},{"y":2}])") } }), "points[1].x is missing; it must be a number" },
        { "a nullable text too long", markSchema, mark({ { "note", "four" } }), "note must be at most 3 characters long, not 4 characters" },
        { "a nullable text given a number", markSchema, mark({ { "note", 4 } }), "note must be a string or null, not 4" },
        { "a long text is told by its length", markSchema, mark({ { "visible", std::string(100, 'a') } }),
            "visible must be true or false, not a string of 100 characters" },
        { "arguments that are not an object", markSchema, json::array(), "the arguments must be an object, not an array" },
        { "a union's shape without its field", contractSchema("capture"), json::parse(R"({"action":"screenshot","target":{"kind":"window"}})"),
            R"(target.id is required when target.kind is "window")" },
        { "arguments the schema takes", markSchema, mark({ { "note", nullptr }, { "points", json::array() } }), std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ASSERT_FALSE(testCase.schema.is_null());
        EXPECT_EQ(server::argumentSentence(testCase.schema, testCase.arguments), testCase.sentence);
    }
}

}
