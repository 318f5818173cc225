#include "mcp-server/server/SchemaValidator.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace schemaValidatorTests {

using namespace kestrovane::mcpserver;
using server::compileSchema;
using server::SchemaValidator;

namespace {

std::string outcome(const SchemaValidator& validator, std::string_view json)
{
    try {
        validator.validate(json);
        return {};
    } catch (const common::ServerError& error) {
        return error.text();
    }
}

constexpr const char* objectSchema = R"({
    "type": "object",
    "required": ["name"],
    "properties": {
        "name": {"type": "string", "maxLength": 3},
        "id": {"type": "string", "format": "uuid"},
        "count": {"type": "integer"}
    }
})";

const std::string nulText = " must not contain control characters; found U+0000. Send the literal value without NUL, tab, "
                            "newline, or other control characters.";

}

TEST(SchemaValidator, ReportsTheVerdictAsOneReadableError)
{
    SchemaValidator input = compileSchema(objectSchema, "input", "t");
    SchemaValidator output = compileSchema(objectSchema, "output", "t");
    struct Case {
        const char* name;
        const SchemaValidator& validator;
        std::string json;
        std::string error;
    };
    std::string longText(500 * 1024, 'a');
    std::vector<Case> cases = {
        { "valid", input, R"({"name":"abc","id":"0f8fad5b-d9cb-469f-a165-70867728950e","count":2})", "" },
        { "upper-case uuid", input, R"({"name":"abc","id":"0F8FAD5B-D9CB-469F-A165-70867728950E"})", "" },
        { "wrong type", input, R"({"name":"abc","count":"2"})",
            "<root>[count]: Value type not permitted by 'type' constraint.; <root>: Failed to validate against schema associated with property name 'count'." },
        { "missing required member", input, R"({"count":2})", "<root>: Missing required property 'name'." },
        { "not a uuid", input, R"({"name":"a","id":"0f8fad5b-d9cb-469f-a165-70867728950"})",
            "<root>[id]: Failed to match regex specified by 'pattern' constraint.; <root>: Failed to validate against schema associated with property name 'id'." },
        { "uuid with a suffix", input, R"({"name":"a","id":"0f8fad5b-d9cb-469f-a165-70867728950e0"})",
            "<root>[id]: Failed to match regex specified by 'pattern' constraint.; <root>: Failed to validate against schema associated with property name 'id'." },
        { "500 KiB that is not a uuid", input, R"({"name":"a","id":")" + longText + R"("})",
            "<root>[id]: Failed to match regex specified by 'pattern' constraint.; <root>: Failed to validate against schema associated with property name 'id'." },
        { "NUL refused by an input validator", input, R"({"name":"a\u0000bcdef"})", "$.name" + nulText },
        { "NUL in a member name", input, R"({"name":"a","x\u0000":1})", "$" + nulText },
        { "NUL left to the library by an output validator", output, R"({"name":"a\u0000","count":1.5})",
            "<root>[count]: Value type not permitted by 'type' constraint.; <root>: Failed to validate against schema associated with property name 'count'." },
        { "ambiguous text", input, R"({"name":"a","name":"b"})", "duplicate JSON object key \"name\"" },
        { "trailing value", input, R"({"name":"a"} {})", "trailing JSON: unexpected second JSON value" },
        { "number beyond double range", input, R"({"name":"a","count":1e999})",
            "[json.exception.out_of_range.406] number overflow parsing '1e999'" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(outcome(testCase.validator, testCase.json), testCase.error);
    }
}

TEST(SchemaValidator, WithoutACompiledSchemaRefusesEverything)
{
    SchemaValidator unusable;
    try {
        unusable.validate("{}");
        FAIL() << "validated without a schema";
    } catch (const common::ServerError& error) {
        EXPECT_TRUE(error.is(server::validatorUnavailable));
        EXPECT_EQ(error.text(), "schema validator is unavailable");
    }
}

TEST(SchemaValidator, BooleanSchemasAcceptAllOrNothing)
{
    EXPECT_EQ(outcome(compileSchema("true", "output", "t"), "[1,{}]"), "");
    EXPECT_EQ(outcome(compileSchema("false", "output", "t"), "{}"), "<root>: value does not satisfy the schema");
}

TEST(SchemaValidator, ServesManyThreadsAtOnce)
{
    const SchemaValidator validator = compileSchema(objectSchema, "input", "t");
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 50; ++round) {
                bool valid = (round + thread) % 2 == 0;
                std::string json = valid ? R"({"name":"ab","id":"0f8fad5b-d9cb-469f-a165-70867728950e"})"
                                         : R"({"name":"ab","id":"not-a-uuid"})";
                if (outcome(validator, json).empty() != valid)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

}
