#include "mcp-tool/kit/KestrovaneToolInputValidator.h"

#include "contract/AutomationContractRegistry.h"
#include "mcp-tool/kit/KestrovaneToolSchemas.h"
#include "mcp-tool/kit/tests/ToolCallFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrovaneToolInputValidatorTests {

using namespace kestrovane;
using namespace kestrovane::mcp;
using kestrovane::mcp::test::validationSchema;
using kestrovane::mcp::test::withIDs;

namespace {

using Value = AutomationJSONValue;
using Object = Value::Object;
using Array = Value::Array;

// The message of the one failure, checked to carry the validator's code and nothing else; nothing
// when the value passes.
std::optional<std::string> failure(const Value& value, const Value& schema, const std::string& path = "$")
{
    try {
        KestrovaneToolInputValidator::validate(value, schema, path);
        return std::nullopt;
    } catch (const KestrovaneBridgeError& error) {
        EXPECT_EQ(error.code(), KestrovaneBridgeError::Code::invalidArguments);
        EXPECT_FALSE(error.details());
        EXPECT_TRUE(error.identity().empty());
        return std::string(error.message());
    }
}

struct Case {
    const char* name;
    Value value;
    Value schema;
    std::optional<std::string> expected; // nothing: the value passes
};

void run(const std::vector<Case>& cases)
{
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(failure(entry.value, entry.schema), entry.expected);
    }
}

Value parse(std::string_view text)
{
    return Value::parse(text);
}

}

TEST(KestrovaneToolInputValidator, ASchemaThatIsNoObjectFailsAtItsOwnPath)
{
    struct PathCase {
        const char* name;
        Value value;
        Value schema;
        std::string path;
        std::string expected;
    };
    const PathCase cases[] = {
        { "true at the root", Object {}, true, "$", "$ has an invalid Kestrovane input schema." },
        { "an array at a given path", 1, Array {}, "$.settings", "$.settings has an invalid Kestrovane input schema." },
        { "a property's schema", parse(R"({"a": 1})"), parse(R"({"properties": {"a": 3}})"), "$", "$.a has an invalid Kestrovane input schema." },
        { "the items' schema", parse("[1]"), parse(R"({"items": "x"})"), "$", "$[0] has an invalid Kestrovane input schema." },
        { "a oneOf shape", 1, parse(R"({"oneOf": [false]})"), "$", "$ does not match any allowed shape." },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(failure(entry.value, entry.schema, entry.path), entry.expected);
    }
    // Inside "not" a broken schema is a shape that does not match, so nothing is excluded.
    EXPECT_EQ(failure(1, parse(R"({"not": []})")), std::nullopt);
}

TEST(KestrovaneToolInputValidator, TypesNameTheSchemasTypeAndTheValuesKind)
{
    run({
        { "whole number as integer", 1.0, parse(R"({"type": "integer"})"), std::nullopt },
        { "fraction as integer", 1.5, parse(R"({"type": "integer"})"), "$ must be a JSON integer, not number." },
        { "text as integer", "1", parse(R"({"type": "integer"})"), "$ must be a JSON integer, not string." },
        { "fraction as number", 1.5, parse(R"({"type": "number"})"), std::nullopt },
        { "true as number", true, parse(R"({"type": "number"})"), "$ must be a JSON number, not boolean." },
        { "null as object", nullptr, parse(R"({"type": "object"})"), "$ must be a JSON object, not null." },
        { "array as string", Array {}, parse(R"({"type": "string"})"), "$ must be a JSON string, not array." },
        { "object as array", Object {}, parse(R"({"type": "array"})"), "$ must be a JSON array, not object." },
        { "an unknown type fails everything", 1, parse(R"({"type": "float"})"), "$ must be a JSON float, not number." },
        { "a type that is no text is ignored", 1, parse(R"({"type": ["string"]})"), std::nullopt },
    });
}

TEST(KestrovaneToolInputValidator, FixedAndAllowedValuesCompareAsJSON)
{
    run({
        { "const text", "add", parse(R"({"const": "add"})"), std::nullopt },
        { "const text in another case", "Add", parse(R"({"const": "add"})"), "$ must equal the schema's fixed value." },
        { "const object in another member order", parse(R"({"b": 2, "a": 1})"), parse(R"({"const": {"a": 1, "b": 2}})"), std::nullopt },
        { "const number against true", true, parse(R"({"const": 1})"), "$ must equal the schema's fixed value." },
        { "const null is compared too", 0, parse(R"({"const": null})"), "$ must equal the schema's fixed value." },
        { "enum member", 1.0, parse(R"({"enum": ["a", 1]})"), std::nullopt },
        { "enum miss", "b", parse(R"({"enum": ["a", 1]})"), "$ is not one of the allowed values." },
        { "an enum that is no array is ignored", "b", parse(R"({"enum": "a"})"), std::nullopt },
        { "type before const", 1, parse(R"({"type": "string", "const": "a"})"), "$ must be a JSON string, not number." },
    });
}

TEST(KestrovaneToolInputValidator, StringLengthsCountScalarsAndUUIDsAreTheHyphenatedForm)
{
    const std::string eWithAcute = "e\xCC\x81"; // one grapheme, two scalars
    run({
        { "two scalars above a maximum of one", eWithAcute, parse(R"({"maxLength": 1})"), "$ must contain at most 1 Unicode scalar(s)." },
        { "two scalars meet a minimum of two", eWithAcute, parse(R"({"minLength": 2})"), std::nullopt },
        { "below a minimum", eWithAcute, parse(R"({"minLength": 3})"), "$ must contain at least 3 character(s)." },
        { "a maximum met at its edge", "abc", parse(R"({"maxLength": 3})"), std::nullopt },
        { "minimum before maximum", "", parse(R"({"minLength": 1, "maxLength": -1})"), "$ must contain at least 1 character(s)." },
        { "a fractional bound is ignored", "abc", parse(R"({"maxLength": 1.5})"), std::nullopt },
        { "a bound beyond 64 bits is ignored", "abc", parse(R"({"maxLength": -1e300})"), std::nullopt },
        { "a text bound is ignored", "abc", parse(R"({"maxLength": "1"})"), std::nullopt },
        { "lengths only for strings", 12345, parse(R"({"maxLength": 1})"), std::nullopt },
        { "upper-case UUID", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", parse(R"({"format": "uuid"})"), std::nullopt },
        { "lower-case UUID", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", parse(R"({"format": "uuid"})"), std::nullopt },
        { "UUID in braces", "{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}", parse(R"({"format": "uuid"})"), "$ must be a UUID returned by Kestrovane." },
        { "UUID without hyphens", "e621e1f8c36c495a93fc0c247a3e6e5f", parse(R"({"format": "uuid"})"), "$ must be a UUID returned by Kestrovane." },
        { "UUID with 31 digits", "e621e1f8-c36c-495a-93fc-0c247a3e6e5", parse(R"({"format": "uuid"})"), "$ must be a UUID returned by Kestrovane." },
        { "UUID with a prefix", "urn:uuid:e621e1f8-c36c-495a-93fc-0c247a3e6e5f", parse(R"({"format": "uuid"})"), "$ must be a UUID returned by Kestrovane." },
        { "other formats are not checked", "yesterday", parse(R"({"format": "date-time"})"), std::nullopt },
    });
}

TEST(KestrovaneToolInputValidator, NumberBoundsAreMetAtTheirEdgesAndWrittenWithAFractionDigit)
{
    run({
        { "below a minimum of zero", -1, parse(R"({"minimum": 0})"), "$ must be at least 0.0." },
        { "a minimum met at its edge", 0, parse(R"({"minimum": 0})"), std::nullopt },
        { "above a whole maximum", 256, parse(R"({"maximum": 255})"), "$ must be at most 255.0." },
        { "a maximum met at its edge", 255, parse(R"({"maximum": 255})"), std::nullopt },
        { "below a fractional minimum", 0.2, parse(R"({"minimum": 0.25})"), "$ must be at least 0.25." },
        { "an exclusive minimum at its edge", 0, parse(R"({"exclusiveMinimum": 0})"), "$ must be greater than 0.0." },
        { "just above an exclusive minimum", 1e-9, parse(R"({"exclusiveMinimum": 0})"), std::nullopt },
        { "minimum before maximum", -1, parse(R"({"minimum": 0, "maximum": -5})"), "$ must be at least 0.0." },
        { "maximum before exclusive minimum", 10, parse(R"({"maximum": 5, "exclusiveMinimum": 20})"), "$ must be at most 5.0." },
        { "a text bound is ignored", -1, parse(R"({"minimum": "0"})"), std::nullopt },
        { "bounds only for numbers", "-1", parse(R"({"minimum": 0})"), std::nullopt },
        { "not finite", INFINITY, Object {}, "$ must be a finite JSON number." },
    });
}

TEST(KestrovaneToolInputValidator, ObjectsReportRequiredThenUnsupportedThenMemberValues)
{
    const Value schema = parse(R"({
        "properties": {
            "projectId": {"type": "string", "description": "the open project"},
            "path": {"type": "string"},
            "settings": {"properties": {"format": {"enum": ["mp4"]}}}
        },
        "required": ["projectId", "path", "projectId"],
        "additionalProperties": false
    })");
    run({
        { "both required, in order, described where a description exists", Object {}, schema,
            "$ is missing required field(s): projectId (the open project); path." },
        { "required before unsupported", parse(R"({"path": "a", "zeta": 1})"), schema,
            "$ is missing required field(s): projectId (the open project)." },
        { "unsupported in code-point order", parse(R"({"path": "a", "projectId": "p", "zeta": 1, "alpha": 2, "Zed": 3})"), schema,
            "$ contains unsupported field(s): Zed, alpha, zeta." },
        { "unsupported before member values", parse(R"({"path": 1, "projectId": "p", "zeta": 1})"), schema,
            "$ contains unsupported field(s): zeta." },
        { "a member value at its path", parse(R"({"path": 1, "projectId": "p"})"), schema, "$.path must be a JSON string, not number." },
        { "a nested member's path", parse(R"({"path": "a", "projectId": "p", "settings": {"format": "gif"}})"), schema,
            "$.settings.format is not one of the allowed values." },
        { "required brings in the object check", Array {}, parse(R"({"required": []})"), "$ must be a JSON object." },
        { "so does additionalProperties true", 1, parse(R"({"additionalProperties": true})"), "$ must be a JSON object." },
        { "additionalProperties true allows anything", parse(R"({"x": 1})"), parse(R"({"properties": {}, "additionalProperties": true})"), std::nullopt },
        { "a schema for additionalProperties checks nothing", parse(R"({"x": 1})"),
            parse(R"({"properties": {}, "additionalProperties": {"type": "string"}})"), std::nullopt },
        { "members without a schema are not checked", parse(R"({"x": 1})"), parse(R"({"properties": {"y": {}}})"), std::nullopt },
        { "without properties every member is unsupported", parse(R"({"x": 1})"), parse(R"({"additionalProperties": false})"),
            "$ contains unsupported field(s): x." },
    });
}

TEST(KestrovaneToolInputValidator, EachMemberMeetsItsOwnPropertysSchemaWhereverItFallsAmongTheProperties)
{
    const Value schema = parse(R"({"properties": {"B": {"type": "integer"}, "a": {"type": "string"}, "c": {}, "e": {"type": "boolean"}}})");
    run({
        { "the first property", parse(R"({"a": 1})"), schema, "$.a must be a JSON string, not number." },
        { "an upper-case name sorts first", parse(R"({"A": 1, "B": "x", "a": "y"})"), schema, "$.B must be a JSON integer, not string." },
        { "past undeclared members", parse(R"({"b": 1, "d": 2, "e": "x"})"), schema, "$.e must be a JSON boolean, not string." },
        { "after the declared ones", parse(R"({"B": 1, "a": "x", "c": null, "e": 1})"), schema, "$.e must be a JSON boolean, not number." },
        { "undeclared members past the last property", parse(R"({"a": "x", "f": 1, "z": "y"})"), schema, std::nullopt },
    });
}

TEST(KestrovaneToolInputValidator, EachToolsCompiledSchemasAreThoseOfItsContractDefinition)
{
    for (const AutomationMCPToolDefinition& definition : AutomationContractRegistry::tools()) {
        SCOPED_TRACE(std::string(rawValue(definition.name)));
        const AutomationMCPToolDefinition* named = AutomationContractRegistry::tool(definition.name);
        ASSERT_NE(KestrovaneToolSchemas::input(definition.name), nullptr);
        ASSERT_NE(KestrovaneToolSchemas::output(definition.name), nullptr);
        EXPECT_EQ(KestrovaneToolSchemas::input(definition.name)->source, &named->validationSchema);
        EXPECT_EQ(KestrovaneToolSchemas::output(definition.name)->source, &named->outputSchema);
    }
}

TEST(KestrovaneToolInputValidator, ArrayElementsAreCheckedInOrderAtTheirIndex)
{
    const Value schema = parse(R"({"properties": {"points": {"items": {"type": "number"}}}})");
    run({
        { "the third element", parse(R"({"points": [1, 2, "x", true]})"), schema, "$.points[2] must be a JSON number, not string." },
        { "items brings in the array check", parse(R"({"points": {}})"), schema, "$.points must be a JSON array." },
        { "no element", parse(R"({"points": []})"), schema, std::nullopt },
        { "nested arrays", parse(R"([[1], [2, null]])"), parse(R"({"items": {"items": {"type": "number"}}})"),
            "$[1][1] must be a JSON number, not null." },
    });
}

TEST(KestrovaneToolInputValidator, CombinationsFailWithTheirOwnMessages)
{
    const Value oneOfTwice = parse(R"({"oneOf": [{"type": "number"}, {"minimum": 0}]})");
    run({
        { "not matched", parse(R"({"scale": 1, "width": 2})"), parse(R"({"not": {"required": ["scale", "width"]}})"),
            "$ contains a disallowed combination of fields." },
        { "not unmatched", parse(R"({"scale": 1})"), parse(R"({"not": {"required": ["scale", "width"]}})"), std::nullopt },
        { "not, its fixed member matched", parse(R"({"ok": false})"), parse(R"({"not": {"properties": {"ok": {"const": false}}}})"),
            "$ contains a disallowed combination of fields." },
        { "not, its fixed member contradicted", parse(R"({"ok": true})"), parse(R"({"not": {"properties": {"ok": {"const": false}}}})"),
            std::nullopt },
        { "not, its fixed member absent", Object {}, parse(R"({"not": {"properties": {"ok": {"const": false}}}})"),
            "$ contains a disallowed combination of fields." },
        { "anyOf, none", Object {}, parse(R"({"anyOf": [{"required": ["start"]}, {"required": ["end"]}]})"),
            "$ does not satisfy any required field choice." },
        { "anyOf, the second", parse(R"({"end": 1})"), parse(R"({"anyOf": [{"required": ["start"]}, {"required": ["end"]}]})"), std::nullopt },
        { "an empty anyOf is ignored", 1, parse(R"({"anyOf": []})"), std::nullopt },
        { "anyOf, a required name that is no text is passed over", parse(R"({"end": 1})"), parse(R"({"anyOf": [{"required": [1, "end"]}]})"),
            std::nullopt },
        { "anyOf, required members of what is no object", 1, parse(R"({"anyOf": [{"required": ["end"]}, {"type": "string"}]})"),
            "$ does not satisfy any required field choice." },
        { "oneOf, the shape missing its required member passed over", Object {},
            parse(R"({"oneOf": [{"properties": {"a": {}}}, {"properties": {"b": {}}, "required": ["b"]}]})"), std::nullopt },
        { "oneOf matched twice", 1, oneOfTwice, "$ matches more than one allowed shape." },
        { "oneOf matched once", -1, oneOfTwice, std::nullopt },
        { "oneOf matched by none, not an object", "x", parse(R"({"oneOf": [{"type": "number"}, {"type": "boolean"}]})"),
            "$ does not match any allowed shape." },
        { "object rules before combinations", parse(R"({"x": 1})"),
            parse(R"({"additionalProperties": false, "anyOf": [{"required": ["y"]}]})"), "$ contains unsupported field(s): x." },
    });
}

TEST(KestrovaneToolInputValidator, AOneOfKeyedByAFixedMemberNamesItsWordsOrTheChosenShapesFailure)
{
    const Value actions = parse(R"({"oneOf": [
        {"properties": {"action": {"const": "add"}, "text": {"type": "string", "maxLength": 3}}, "required": ["action"], "additionalProperties": false},
        {"properties": {"action": {"const": "remove"}, "id": {"type": "string"}}, "required": ["action", "id"], "additionalProperties": false},
        {"properties": {"action": {"const": "add"}, "id": {"type": "number"}}, "required": ["action", "id"], "additionalProperties": false}
    ]})");
    const Value kinds = parse(R"({"properties": {"target": {"oneOf": [
        {"properties": {"kind": {"enum": ["display", 7, "window"]}, "id": {"type": "integer"}}, "required": ["kind", "id"]},
        {"properties": {"kind": {"const": "area"}, "rect": {"type": "object"}}, "required": ["kind", "rect"]}
    ]}}})");
    run({
        { "missing", Object {}, actions, "$.action must be one of: add, remove (missing)." },
        { "not a text", parse(R"({"action": 5})"), actions, "$.action must be one of: add, remove." },
        { "an unknown text", parse(R"({"action": "move"})"), actions, "$.action must be one of: add, remove (got \"move\")." },
        { "the one shape chosen, another member wrong", parse(R"({"action": "remove", "id": 3})"), actions,
            "$.id must be a JSON string, not number." },
        { "two shapes chosen", parse(R"({"action": "add", "text": "long text"})"), actions, "$ does not match any allowed shape." },
        { "the one shape chosen lacks a member", parse(R"({"action": "remove"})"), actions, "$.id is required when $.action is \"remove\"." },
        { "a member no closed shape declares", parse(R"({"action": "remove", "id": "a", "colour": 1})"), actions,
            "$ contains unsupported field(s): colour." },
        { "an enum key, below the root", parse(R"({"target": {"kind": "screen"}})"), kinds,
            "$.target.kind must be one of: display, window, area (got \"screen\")." },
        { "an enum key chosen", parse(R"({"target": {"kind": "window", "id": 1.5}})"), kinds,
            "$.target.id must be a JSON integer, not number." },
        { "a const that is no text does not discriminate", parse(R"({"n": 3})"),
            parse(R"({"oneOf": [{"properties": {"n": {"const": 1}}}, {"properties": {"n": {"const": 2}}}]})"),
            "$ does not match any allowed shape." },
        { "no name every shape declares", parse(R"({"a": "z"})"),
            parse(R"({"oneOf": [{"properties": {"a": {"const": "x"}}}, {"properties": {"b": {"const": "y"}}, "required": ["b"]}]})"),
            "$ does not match any allowed shape." },
        { "a shared name without words is passed over", parse(R"({"kind": "z"})"),
            parse(R"({"oneOf": [{"properties": {"a": {}, "kind": {"const": "x"}}}, {"properties": {"a": {}, "kind": {"const": "y"}}}]})"),
            "$.kind must be one of: x, y (got \"z\")." },
    });
}

TEST(KestrovaneToolInputValidator, TheContractsValidationSchemasReportThePlaceToFix)
{
    using Tool = AutomationMCPToolName;
    const std::string project = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    struct ToolCase {
        const char* name;
        Tool tool;
        std::string arguments;
        std::optional<std::string> expected;
    };
    const ToolCase cases[] = {
        { "capture, an unknown action", Tool::capture, R"({"action": "film"})", "$.action must be one of: record, screenshot (got \"film\")." },
        { "capture, a target of an unknown kind", Tool::capture, R"({"action": "record", "target": {"kind": "tv"}})",
            "$.target.kind must be one of: main_display, display, window, area, windowArea (got \"tv\")." },
        { "capture, a window id below zero", Tool::capture, R"({"action": "record", "target": {"kind": "window", "id": -1}})",
            "$.target.id must be at least 0.0." },
        { "edit_style, a mesh index that is not whole", Tool::editStyle,
            R"({"action": "background_mesh", "projectId": ")" + project + R"(", "index": 1.5})", "$.index must be a JSON integer, not number." },
        { "edit_screenshot, a text annotation too long", Tool::editScreenshot,
            R"({"action": "annotate", "kind": "text", "projectId": ")" + project + R"(", "at": {"x": 0, "y": 0}, "text": ")"
                + std::string(513, 'a') + R"("})",
            "$.text must contain at most 512 Unicode scalar(s)." },
        { "configure_export, scale and width together", Tool::configureExport,
            R"({"projectId": ")" + project + R"(", "settings": {"scale": "1x", "width": 100}})", "$.settings contains a disallowed combination of fields." },
        { "status, both shapes' fields", Tool::status, R"({"includeServerIdentity": true, "operationId": ")" + project + R"("})",
            "$ does not match any allowed shape." },
        { "status, no fields", Tool::status, "{}", std::nullopt },
        { "status, a field it does not have", Tool::status, R"({"bogus": 1})", "$ contains unsupported field(s): bogus." },
        { "capture, a window without its id", Tool::capture, R"({"action": "screenshot", "target": {"kind": "window"}})",
            "$.target.id is required when $.target.kind is \"window\"." },
        { "capture, an area without its rectangle", Tool::capture, R"({"action": "screenshot", "target": {"kind": "area"}})",
            "$.target.rect is required when $.target.kind is \"area\"." },
        { "history, a valid call", Tool::history, R"({"action": "undo", "projectId": ")" + project + R"(", "steps": 10})", std::nullopt },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(failure(parse(entry.arguments), validationSchema(entry.tool)), entry.expected);
    }
}

TEST(KestrovaneToolInputValidator, NulInAnyStringOrMemberNameFailsAtItsPath)
{
    using namespace std::string_literals;
    const std::string sentence = " must not contain control characters; found U+0000. Send the literal value without NUL, tab, newline, or other control characters.";
    struct NulCase {
        const char* name;
        Value value;
        std::optional<std::string> expected;
    };
    const NulCase cases[] = {
        { "a nested string", Object { { "settings", Object { { "format", "mp\0"s + "4" } } } }, "$.settings.format" + sentence },
        { "an array element", Object { { "points", Array { "a", "b\0"s } } }, "$.points[1]" + sentence },
        { "a member name below the root", Object { { "settings", Object { { "for\0mat"s, 1 } } } }, "$.settings" + sentence },
        { "a member name of the root", Object { { "\0"s, 1 } }, "$" + sentence },
        { "other control characters are not this check's", Object { { "text", "a\tb\x01" } }, std::nullopt },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::optional<std::string> message;
        try {
            KestrovaneToolInputValidator::requireNoNul(entry.value, "$");
        } catch (const KestrovaneBridgeError& error) {
            EXPECT_EQ(error.code(), KestrovaneBridgeError::Code::invalidArguments);
            message = error.message();
        }
        EXPECT_EQ(message, entry.expected);
    }
}

}
