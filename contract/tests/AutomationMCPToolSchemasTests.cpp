#include "contract/AutomationJSONSchema.h"
#include "contract/AutomationMCPToolSchemas.h"

#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace automationMCPToolSchemasTests {

using namespace kestrovane;
using Value = AutomationJSONValue;
namespace Schemas = AutomationMCPToolSchemas;

namespace {

std::vector<std::string> keysOf(const Value& value)
{
    std::vector<std::string> keys;
    for (const auto& [key, member] : *value.object())
        keys.push_back(key);
    return keys;
}

Value at(const Value& value, std::initializer_list<std::string_view> path)
{
    const Value* current = &value;
    for (auto key : path) {
        current = current->member(key);
        if (!current)
            return Value();
    }
    return *current;
}

std::vector<std::pair<const char*, std::function<const Value&()>>> fields()
{
    return {
        { "projectID", Schemas::projectID },
        { "jobID", Schemas::jobID },
        { "operationID", Schemas::operationID },
        { "operationLookupID", Schemas::operationLookupID },
        { "clipID", Schemas::clipID },
        { "zoomSpanID", Schemas::zoomSpanID },
        { "annotationID", Schemas::annotationID },
        { "filePath", Schemas::filePath },
        { "annotationText", Schemas::annotationText },
        { "styleIdentifier", Schemas::styleIdentifier },
        { "color", Schemas::color },
        { "markerLabel", Schemas::markerLabel },
        { "targetAppFilter", Schemas::targetAppFilter },
        { "targetOnScreenOnlyFilter", Schemas::targetOnScreenOnlyFilter },
        { "targetMinimumSizeFilter", Schemas::targetMinimumSizeFilter },
        { "captionOffset", Schemas::captionOffset },
        { "captionLimit", Schemas::captionLimit },
        { "freeObject", Schemas::freeObject },
        { "nullableRecognitionID", Schemas::nullableRecognitionID },
        { "nullablePendingRecognitionID", Schemas::nullablePendingRecognitionID },
        { "nullableCaptionOffset", Schemas::nullableCaptionOffset },
        { "captionOccurrence", Schemas::captionOccurrence },
        { "captionReadback", Schemas::captionReadback },
    };
}

bool containsKey(const Value& value, std::string_view key)
{
    if (auto* members = value.object()) {
        for (const auto& [name, member] : *members) {
            if (name == key || containsKey(member, key))
                return true;
        }
    }
    if (auto* items = value.array()) {
        for (const auto& item : *items) {
            if (containsKey(item, key))
                return true;
        }
    }
    return false;
}

void collectText(const Value& value, std::string& text)
{
    if (auto* string = value.string())
        text += *string + "\n";
    if (auto* members = value.object()) {
        for (const auto& [name, member] : *members)
            collectText(member, text);
    }
    if (auto* items = value.array()) {
        for (const auto& item : *items)
            collectText(item, text);
    }
}

}

TEST(AutomationMCPToolSchemas, ValueListsKeepTheirOrder)
{
    EXPECT_EQ(Schemas::aspectPresets().front(), "auto");
    EXPECT_EQ(Schemas::aspectPresets().size(), 7u);
    EXPECT_EQ(Schemas::aspectFits(), (Schemas::Names { "contain", "cover" }));
    EXPECT_EQ(Schemas::cropRatios(), (Schemas::Names { "free", "1:1", "4:3", "3:2", "16:9", "9:16", "3:4" }));
    EXPECT_EQ(Schemas::cursorStyles(), (Schemas::Names { "none", "default", "minimal", "circle" }));
}

TEST(AutomationMCPToolSchemas, OrderedUniqueKeepsEachTextWhereItFirstOccurs)
{
    EXPECT_EQ(Schemas::orderedUnique({ "b", "a", "b", "c", "a" }), (Schemas::Names { "b", "a", "c" }));
    EXPECT_EQ(Schemas::orderedUnique({ "Add", "add", "" , "" }), (Schemas::Names { "Add", "add", "" }));
    EXPECT_EQ(Schemas::orderedUnique({}), Schemas::Names {});
}

TEST(AutomationMCPToolSchemas, FieldShapes)
{
    struct Case {
        const char* name;
        const Value& field;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        { "uuid", Schemas::projectID(), { "description", "format", "maxLength", "minLength", "type" } },
        { "bounded text", Schemas::filePath(), { "description", "maxLength", "minLength", "type" } },
        { "on-screen filter", Schemas::targetOnScreenOnlyFilter(), { "default", "description", "type" } },
        { "minimum size filter has no default", Schemas::targetMinimumSizeFilter(), { "description", "maximum", "minimum", "type" } },
        { "caption offset has no maximum", Schemas::captionOffset(), { "description", "minimum", "type" } },
        { "nullable has only anyOf", Schemas::nullableRecognitionID(), { "anyOf" } },
        { "free object", Schemas::freeObject(), { "additionalProperties", "properties", "type" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(keysOf(testCase.field), testCase.keys);
    }
    EXPECT_EQ(at(Schemas::filePath(), { "maxLength" }), Value(1024));
    EXPECT_EQ(at(Schemas::markerLabel(), { "maxLength" }), Value(120));
    EXPECT_EQ(at(Schemas::color(), { "maxLength" }), Value(64));
    EXPECT_EQ(at(Schemas::captionLimit(), { "maximum" }), Value(500));
    EXPECT_EQ(Schemas::nullableCaptionOffset(), Value::parse(R"({"anyOf":[{"type":"integer","minimum":0},{"type":"null"}]})"));
    const Value& nullable = Schemas::nullablePendingRecognitionID();
    EXPECT_EQ(nullable.member("anyOf")->array()->at(1), Value::parse(R"({"type":"null"})"));
    EXPECT_EQ(keysOf(nullable.member("anyOf")->array()->at(0)),
        (std::vector<std::string> { "description", "format", "maxLength", "minLength", "type" }));
}

TEST(AutomationMCPToolSchemas, NoSharedSchemaCarriesAPattern)
{
    for (const auto& [name, field] : fields()) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(containsKey(field(), "pattern"));
    }
}

TEST(AutomationMCPToolSchemas, TextsReadForThisDesktop)
{
    std::string text;
    for (const auto& [name, field] : fields())
        collectText(field(), text);
    for (const auto& shape : { Schemas::captureTarget(), Schemas::exportSettings(true), Schemas::exportOutputInfo(), Schemas::marker() })
        collectText(shape, text);
    for (const char* foreign : { "Finder", "Safari", "com.apple", "Space ", "macOS" }) {
        SCOPED_TRACE(foreign);
        EXPECT_EQ(text.find(foreign), std::string::npos);
    }
    EXPECT_NE(at(Schemas::projectID(), { "description" }).string()->find("a Save As or file-manager copy opened beside the original"), std::string::npos);
    EXPECT_NE(at(Schemas::targetAppFilter(), { "description" }).string()->find("(\"Text Editor\", \"org.example.TextEditor\")"), std::string::npos);
    EXPECT_NE(at(Schemas::captureTarget(), { "description" }).string()->find("on another workspace or hidden"), std::string::npos);
}

TEST(AutomationMCPToolSchemas, InputObjectBuilder)
{
    auto bare = Schemas::inputObject({ .properties = { { "a", true } } });
    EXPECT_EQ(bare, Value::parse(R"({"type":"object","properties":{"a":true},"additionalProperties":false})"));

    auto full = Schemas::inputObject({ .properties = {}, .required = { "a", "b", "a" }, .description = "d", .anyRequired = { "x", "y" } });
    EXPECT_EQ(full,
        Value::parse(R"({"type":"object","properties":{},"additionalProperties":false,"required":["a","b","a"],
            "description":"d","anyOf":[{"required":["x"]},{"required":["y"]}]})"));
}

TEST(AutomationMCPToolSchemas, PublishedActionInputBuilder)
{
    auto empty = Schemas::publishedActionInput({ .actionDescription = "what", .properties = { { "action", 1 } } });
    EXPECT_EQ(empty,
        Value::parse(R"({"type":"object","properties":{"action":{"type":"string","description":"what"}},
            "additionalProperties":false,"required":["action"]})"));

    auto listed = Schemas::publishedActionInput(
        { .actions = { "record", "screenshot" }, .actionDescription = "what", .required = { "x" }, .description = "d" });
    EXPECT_EQ(at(listed, { "properties", "action", "enum" }), (Value::Array { "record", "screenshot" }));
    EXPECT_EQ(at(listed, { "required" }), (Value::Array { "action", "x" }));
    EXPECT_EQ(at(listed, { "description" }), Value("d"));
    EXPECT_FALSE(listed.member("anyOf"));
}

TEST(AutomationMCPToolSchemas, ActionObjectBuilders)
{
    Schemas::ActionObject shape { .properties = { { "kind", 1 }, { "n", true } }, .required = { "n" }, .discriminatorKey = "kind", .anyRequired = { "n" } };
    auto built = Schemas::mutatingActionObject("pause", shape);
    EXPECT_EQ(built,
        Value::parse(R"({"type":"object","properties":{"kind":{"type":"string","const":"pause"},"n":true},
            "additionalProperties":false,"required":["kind","n"],"anyOf":[{"required":["n"]}]})"));
    EXPECT_EQ(Schemas::actionObject("pause", shape), built);

    auto project = Schemas::projectActionObject("trim", { .properties = { { "projectId", 1 }, { "action", 2 }, { "end", true } }, .required = { "end" } });
    EXPECT_EQ(at(project, { "required" }), (Value::Array { "action", "projectId", "end" }));
    EXPECT_EQ(at(project, { "properties", "projectId" }), Schemas::projectID());
    EXPECT_EQ(at(project, { "properties", "action" }), Value::parse(R"({"type":"string","const":"trim"})"));
    EXPECT_FALSE(project.member("anyOf"));
    EXPECT_FALSE(project.member("description"));
    EXPECT_EQ(Schemas::mutatingProjectActionObject("trim", { .properties = { { "end", true } }, .required = { "end" } }), project);
}

TEST(AutomationMCPToolSchemas, SuccessShapeBuilder)
{
    EXPECT_EQ(Schemas::successShape({}), Value::parse(R"({"type":"object","properties":{},"additionalProperties":true})"));
    auto shape = Schemas::successShape({ .required = { "projectId", "captured" }, .trueFields = { "captured", "done" }, .falseFields = { "done" },
        .anyOf = { Value::parse(R"({"required":["project"]})") } });
    EXPECT_EQ(shape,
        Value::parse(R"({"type":"object","properties":{"captured":{"type":"boolean","const":true},"done":{"type":"boolean","const":false}},
            "additionalProperties":true,"required":["projectId","captured","done"],"anyOf":[{"required":["project"]}]})"));
}

TEST(AutomationMCPToolSchemas, OutputEnvelope)
{
    auto bare = Schemas::output({});
    EXPECT_EQ(keysOf(*bare.member("properties")),
        (std::vector<std::string> { "code", "command", "details", "error", "ok", "operationId", "resultSucceeded" }));
    EXPECT_EQ(at(bare, { "required" }), (Value::Array { "ok" }));
    EXPECT_EQ(at(bare, { "additionalProperties" }), Value(true));
    EXPECT_FALSE(bare.member("description"));
    const auto& branches = *bare.member("oneOf")->array();
    ASSERT_EQ(branches.size(), 2u);
    EXPECT_EQ(branches[0], Value::parse(R"({"type":"object","properties":{"ok":{"type":"boolean","const":true}},"additionalProperties":true,"required":["ok"]})"));
    EXPECT_EQ(branches[1],
        Value::parse(R"({"type":"object","properties":{"ok":{"type":"boolean","const":false},"error":{"type":"string","minLength":1}},
            "additionalProperties":true,"required":["ok","error"]})"));

    auto tool = Schemas::output({ .properties = { { "error", Value::parse(R"({"type":"integer"})") }, { "path", Schemas::filePath() } },
        .successRequired = { "path", "ok", "path" }, .successAnyOf = { Value::parse(R"({"required":["x"]})") }, .description = "reply" });
    EXPECT_EQ(at(tool, { "properties", "error" }), Value::parse(R"({"type":"integer"})"));
    EXPECT_EQ(at(tool, { "properties", "path" }), Schemas::filePath());
    const auto& toolBranches = *tool.member("oneOf")->array();
    EXPECT_EQ(at(toolBranches[0], { "required" }), (Value::Array { "ok", "path" }));
    EXPECT_EQ(at(toolBranches[0], { "anyOf" }), (Value::Array { Value::parse(R"({"required":["x"]})") }));
    EXPECT_EQ(at(toolBranches[1], { "properties", "error", "minLength" }), Value(1));
    EXPECT_EQ(at(tool, { "description" }), Value("reply"));
}

TEST(AutomationMCPToolSchemas, RectanglesAndPoints)
{
    EXPECT_EQ(Schemas::windowRect("w"),
        Value::parse(R"({"type":"object","properties":{"x":{"type":"number","minimum":0},"y":{"type":"number","minimum":0},
            "width":{"type":"number","exclusiveMinimum":0},"height":{"type":"number","exclusiveMinimum":0}},
            "additionalProperties":false,"required":["x","y","width","height"],"description":"w"})"));
    EXPECT_EQ(at(Schemas::screenRect(), { "properties", "x" }), Value::parse(R"({"type":"number"})"));
    EXPECT_EQ(at(Schemas::normalizedRect(), { "properties", "width" }), Value::parse(R"({"type":"number","maximum":1,"exclusiveMinimum":0})"));
    EXPECT_EQ(at(Schemas::normalizedRect(), { "required" }), (Value::Array { "x", "y", "width", "height" }));
    EXPECT_EQ(Schemas::point("p"),
        Value::parse(R"({"type":"object","properties":{"x":{"type":"number","minimum":0,"maximum":1},"y":{"type":"number","minimum":0,"maximum":1}},
            "additionalProperties":false,"required":["x","y"],"description":"p"})"));
}

TEST(AutomationMCPToolSchemas, CaptureTargetAlternatives)
{
    auto target = Schemas::captureTarget();
    EXPECT_EQ(at(target, { "type" }), Value("object"));
    EXPECT_FALSE(target.member("default"));
    const auto& alternatives = *target.member("oneOf")->array();
    ASSERT_EQ(alternatives.size(), 5u);
    std::vector<std::string> kinds;
    for (const auto& alternative : alternatives) {
        kinds.push_back(*at(alternative, { "properties", "kind", "const" }).string());
        EXPECT_EQ(at(alternative, { "additionalProperties" }), Value(false));
        EXPECT_EQ(alternative.member("required")->array()->front(), Value("kind"));
    }
    EXPECT_EQ(kinds, (std::vector<std::string> { "main_display", "display", "window", "area", "windowArea" }));
    EXPECT_EQ(at(alternatives[1], { "properties", "id" }), Value::parse(R"({"type":"integer","minimum":0,"maximum":4294967295})"));
    EXPECT_EQ(at(alternatives[3], { "properties", "rect" }), Schemas::screenRect());
    EXPECT_EQ(at(alternatives[4], { "required" }), (Value::Array { "kind", "id", "rect" }));
    EXPECT_EQ(at(alternatives[4], { "properties", "rect", "properties", "x", "minimum" }), Value(0));
}

TEST(AutomationMCPToolSchemas, ExportSettings)
{
    auto optional = Schemas::exportSettings(false);
    auto changing = Schemas::exportSettings(true);
    for (const auto* settings : { &optional, &changing }) {
        EXPECT_EQ(at(*settings, { "not" }), Value::parse(R"({"required":["scale","width"]})"));
        EXPECT_EQ(keysOf(*settings->member("properties")),
            (std::vector<std::string> { "format", "gifLoop", "gifQuality", "mediaKind", "quality", "resolution", "scale", "width" }));
        EXPECT_FALSE(settings->member("required"));
    }
    EXPECT_FALSE(optional.member("anyOf"));
    EXPECT_EQ(at(changing, { "anyOf" }).array()->size(), 7u);
    EXPECT_EQ(at(changing, { "anyOf" }).array()->front(), Value::parse(R"({"required":["format"]})"));
    EXPECT_EQ(at(changing, { "properties", "width" }),
        AutomationJSONSchema::integer({ .description = "Screenshot only: output width in pixels (2 to 8192). Mutually exclusive with scale.", .minimum = 2, .maximum = 8192 }));
    EXPECT_NE(at(optional, { "description" }), at(changing, { "description" }));
}

TEST(AutomationMCPToolSchemas, ReplyShapes)
{
    auto info = Schemas::exportOutputInfo();
    EXPECT_EQ(at(info, { "required" }), (Value::Array { "format", "resolution" }));
    EXPECT_EQ(at(info, { "additionalProperties" }), Value(true));
    EXPECT_EQ(at(info, { "properties", "jpegQuality" }), Value::parse(R"({"type":"number","minimum":0,"maximum":100})"));
    EXPECT_EQ(at(Schemas::marker(), { "required" }), (Value::Array { "at" }));

    const Value& readback = Schemas::captionReadback();
    EXPECT_EQ(at(readback, { "properties", "occurrences", "items" }), Schemas::captionOccurrence());
    EXPECT_EQ(at(readback, { "required" }), (Value::Array { "id", "text", "audioStart", "audioEnd", "occurrences" }));
    EXPECT_EQ(at(Schemas::captionOccurrence(), { "required" }).array()->size(), 7u);
    EXPECT_FALSE(Schemas::captionOccurrence().member("description"));
}

TEST(AutomationMCPToolSchemas, SharedMembersAreBuiltOnceAndStayUnchanged)
{
    std::vector<const Value*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < seen.size(); ++index)
        threads.emplace_back([&, index] { seen[index] = &Schemas::captionReadback(); });
    for (auto& thread : threads)
        thread.join();
    for (const auto* value : seen)
        EXPECT_EQ(value, seen[0]);

    Value copy = Schemas::projectID();
    (*copy.object())["maxLength"] = 1;
    EXPECT_EQ(at(Schemas::projectID(), { "maxLength" }), Value(36));
    EXPECT_EQ(Schemas::captureTarget(), Schemas::captureTarget());
}

}
