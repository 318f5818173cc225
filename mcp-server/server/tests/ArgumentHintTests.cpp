#include "mcp-server/server/ArgumentHint.h"

#include <gtest/gtest.h>

namespace argumentHintTests {

using namespace kestrovane::mcpserver;

namespace {

constexpr const char* editSchema = R"({
    "type": "object",
    "required": ["projectId", "action"],
    "properties": {
        "projectId": {"type": "string", "description": "The project's identifier from project_open."},
        "action": {"type": "string"},
        "id": {"type": "string"},
        "at": {"type": "object", "properties": {"x": {}, "y": {}}},
        "size": {"type": "object", "properties": {"width": {}, "height": {}, "x": {}}},
        "style": {"type": "object", "properties": {"color": {}, "width": {}}}
    }
})";

}

TEST(ArgumentHint, ExplainsFailedArgumentsInTheToolsOwnFields)
{
    struct Case {
        const char* name;
        std::string schema;
        std::string arguments;
        std::string hint;
    };
    const std::string fields = "accepted top-level fields: action, at, id, projectId, size, style";
    std::vector<Case> cases = {
        { "projectID where the target is id", R"({"properties":{"id":{},"action":{}}})", R"({"projectID":"p"})",
            "\"projectID\" is not a field; the target is named by \"id\"; accepted top-level fields: action, id" },
        { "an identifier-like name next to id", editSchema, R"({"projectId":"p","action":"a","annotationID":"x"})",
            "\"annotationID\" is not a field; the target is named by \"id\"; " + fields },
        { "a member of two nested objects", editSchema, R"({"projectId":"p","action":"a","x":1})",
            "\"x\" belongs inside \"at or size\"; " + fields },
        { "a member of one nested object", editSchema, R"({"projectId":"p","action":"a","color":"red"})",
            "\"color\" belongs inside \"style\"; " + fields },
        { "an unknown name with nothing to say about it", editSchema, R"({"projectId":"p","action":"a","zoom":2})", fields },
        { "a missing required field with a description", editSchema, R"({"action":"a"})",
            "\"projectId\" is required: The project's identifier from project_open." },
        { "missing required fields in their order", editSchema, "{}",
            "\"projectId\" is required: The project's identifier from project_open.; \"action\" is required" },
        { "an unknown member of a nested object", editSchema, R"({"projectId":"p","action":"a","style":{"colour":1,"bold":true,"width":2}})",
            "\"style\" does not accept \"bold\", \"colour\"; accepted style fields: color, width" },
        { "everything at once", editSchema, R"({"x":1,"style":{"size":3}})",
            "\"x\" belongs inside \"at or size\"; \"projectId\" is required: The project's identifier from project_open.; "
            "\"action\" is required; " + fields + "; \"style\" does not accept \"size\"; accepted style fields: color, width" },
        { "nothing more specific", editSchema, R"({"projectId":"p","action":"a"})", fields },
        { "arguments that are an array", editSchema, "[1,2]", "" },
        { "arguments that are not JSON", editSchema, "{", "" },
        { "a schema without properties", R"({"type":"object"})", R"({"a":1})", "" },
        { "a schema that is not JSON", "{", R"({"a":1})", "" },
        { "a required entry that is not a string", R"({"required":[3,"","a"],"properties":{"a":{}}})", "{}", "\"a\" is required" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(server::argumentHint(testCase.schema, testCase.arguments), testCase.hint);
    }
}

}
