#include "mcp-server/server/SchemaValidator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace schemaSyntaxTests {

using namespace kestrovane::mcpserver;

namespace {

std::string compileOutcome(std::string_view schema)
{
    try {
        server::compileSchema(schema, "input", "edit_timeline");
        return {};
    } catch (const common::ServerError& error) {
        return error.text();
    }
}

const std::string invalid = "tool \"edit_timeline\" has invalid input schema: ";

}

TEST(SchemaSyntax, RefusesWhatTheProgramCannotRelyOnWithItsPath)
{
    struct Case {
        const char* name;
        const char* schema;
        std::string error;
    };
    std::vector<Case> cases = {
        { "true", "true", "" },
        { "false", "false", "" },
        { "empty object", "{}", "" },
        { "a number", "3", invalid + "$ must be a schema object or boolean" },
        { "type repeated", R"({"type":["string","string"]})", invalid + "$/type contains duplicate type \"string\"" },
        { "type date", R"({"type":"date"})", invalid + "$/type has unsupported type \"date\"" },
        { "type 3", R"({"type":3})", invalid + "$/type must be a string or string array" },
        { "type empty array", R"({"type":[]})", invalid + "$/type must not be empty" },
        { "type array with a number", R"({"type":["string",3]})", invalid + "$/type contains an unsupported type 3" },
        { "type array with an unknown name", R"({"type":["null","strings"]})", invalid + "$/type contains an unsupported type strings" },
        { "all seven types", R"({"type":["null","array","number","object","string","boolean","integer"]})", "" },
        { "anyOf empty", R"({"anyOf":[]})", invalid + "$/anyOf must be a non-empty schema array" },
        { "allOf an object", R"({"allOf":{}})", invalid + "$/allOf must be a non-empty schema array" },
        { "anyOf element", R"({"anyOf":[true,{"type":"nope"}]})", invalid + "$/anyOf/1/type has unsupported type \"nope\"" },
        { "properties an array", R"({"properties":[]})", invalid + "$/properties must be a schema map" },
        { "items an array", R"({"items":[{"type":"string"}]})", invalid + "$/items must be a schema object or boolean" },
        { "nested path", R"({"properties":{"a":{"items":3}}})", invalid + "$/properties/a/items must be a schema object or boolean" },
        { "one-schema keywords before arrays before maps", R"({"properties":{"a":3},"anyOf":[],"not":3,"type":"x"})",
            invalid + "$/type has unsupported type \"x\"" },
        { "not before anyOf", R"({"properties":{"a":3},"anyOf":[],"not":3})", invalid + "$/not must be a schema object or boolean" },
        { "anyOf before properties", R"({"properties":{"a":3},"anyOf":[]})", invalid + "$/anyOf must be a non-empty schema array" },
        { "later keywords", R"({"prefixItems":[{}],"$defs":{"a":true},"unevaluatedProperties":false,"dependentSchemas":{"x":{}},"contentSchema":{}})", "" },
        { "ambiguous", R"({"type":"object","type":"string"})",
            "tool \"edit_timeline\" has ambiguous input schema: duplicate JSON object key \"type\"" },
        { "remote reference", R"({"$ref":"http://example.com/schema.json"})",
            invalid + "$/$ref \"http://example.com/schema.json\" refers outside the schema" },
        { "relative reference", R"({"properties":{"a":{"$ref":"other.json"}}})",
            invalid + "$/properties/a/$ref \"other.json\" refers outside the schema" },
        { "reference to nothing", R"({"$ref":"#/definitions/missing"})",
            invalid + "$/$ref \"#/definitions/missing\" refers to nothing in the schema" },
        { "local reference", R"({"definitions":{"name":{"type":"string"}},"properties":{"a":{"$ref":"#/definitions/name"}}})", "" },
        { "recursion through a property", R"({"properties":{"child":{"$ref":"#"}}})", "" },
        { "root refers to itself", R"({"$ref":"#"})", invalid + "$ refers back to itself through \"$ref\" without reaching into the value" },
        { "loop through not", R"({"not":{"$ref":"#"}})", invalid + "$ refers back to itself through \"$ref\" without reaching into the value" },
        { "loop between definitions", R"({"definitions":{"a":{"allOf":[{"$ref":"#/definitions/b"}]},"b":{"$ref":"#/definitions/a"}},"properties":{"x":{"$ref":"#/definitions/a"}}})",
            invalid + "$/definitions/a refers back to itself through \"$ref\" without reaching into the value" },
        { "loop through a dependency", R"({"dependencies":{"a":{"$ref":"#"}}})",
            invalid + "$ refers back to itself through \"$ref\" without reaching into the value" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(compileOutcome(testCase.schema), testCase.error);
    }
}

TEST(SchemaSyntax, ChecksTheTypeKeywordOnItsOwn)
{
    struct Case {
        const char* name;
        nlohmann::json type;
        std::string error;
    };
    std::vector<Case> cases = {
        { "integer", "integer", "" },
        { "object with a letter case", "Object", "p has unsupported type \"Object\"" },
        { "an object", nlohmann::json::object(), "p must be a string or string array" },
        { "null", nullptr, "p must be a string or string array" },
        { "a Boolean element", { "string", true }, "p contains an unsupported type true" },
        { "duplicate after others", { "string", "null", "string" }, "p contains duplicate type \"string\"" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::string error;
        try {
            server::validateSchemaType(testCase.type, "p");
        } catch (const common::ServerError& thrown) {
            error = thrown.text();
        }
        EXPECT_EQ(error, testCase.error);
    }
}

}
