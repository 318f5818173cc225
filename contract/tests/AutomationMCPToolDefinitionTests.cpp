#include "contract/AutomationMCPToolDefinition.h"

#include <functional>
#include <limits>
#include "contract/tests/DamagedRecords.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace automationMCPToolDefinitionTests {

using namespace kestrovane;
using Value = AutomationJSONValue;

namespace {

AutomationMCPToolDefinition sampleDefinition(std::optional<Value> validation = std::nullopt)
{
    return AutomationMCPToolDefinition::make(AutomationMCPToolName::export_, "Export", "Export a project.",
        Value::parse(R"({"type":"object","properties":{"path":{"type":"string","maxLength":1024}},"additionalProperties":false})"),
        std::move(validation), Value::parse(R"({"type":"object","required":["ok"]})"), {},
        { AutomationWireCommand::exportStart, AutomationWireCommand::exportStatus });
}

nlohmann::json written(const AutomationMCPToolDefinition& definition)
{
    return nlohmann::json::parse(definition.toJson().dump());
}

}

TEST(AutomationMCPToolName, EighteenNamesMatchedExactly)
{
    auto names = allCases<AutomationMCPToolName>();
    ASSERT_EQ(names.size(), 18u);
    EXPECT_EQ(rawValue(names[12]), "export");
    EXPECT_EQ(rawValue(names[13]), "close_project");
    EXPECT_EQ(enumFromRawValue<AutomationMCPToolName>("list_capture_targets"), AutomationMCPToolName::listCaptureTargets);
    EXPECT_EQ(enumFromRawValue<AutomationMCPToolName>("listCaptureTargets"), std::nullopt);
    EXPECT_EQ(enumFromRawValue<AutomationMCPToolName>("Status"), std::nullopt);
}

TEST(AutomationMCPToolDefinition, ValidationSchemaDefaultsToACopyOfTheInputSchema)
{
    auto definition = sampleDefinition();
    EXPECT_EQ(definition.validationSchema, definition.inputSchema);
    auto json = written(definition);
    EXPECT_EQ(json["validationSchema"], json["inputSchema"]);

    auto stricter = sampleDefinition(Value::parse(R"({"type":"object","required":["path"]})"));
    EXPECT_NE(stricter.validationSchema, stricter.inputSchema);
    EXPECT_NE(stricter, definition);
}

TEST(AutomationMCPToolDefinition, WritesEveryKeyInOrder)
{
    auto json = sampleDefinition().toJson();
    std::vector<std::string> keys;
    for (const auto& item : json.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys,
        (std::vector<std::string> { "name", "title", "description", "inputSchema", "validationSchema", "outputSchema",
            "annotations", "wireCommands" }));
    EXPECT_EQ(json["name"], "export");
    EXPECT_EQ(json["annotations"].dump(),
        R"({"readOnlyHint":false,"destructiveHint":false,"idempotentHint":false,"openWorldHint":false})");
    EXPECT_EQ(json["wireCommands"].dump(), R"(["export.start","export.status"])");
    EXPECT_EQ(json["inputSchema"]["properties"]["path"]["maxLength"].dump(), "1024");
}

TEST(AutomationMCPToolDefinition, ReadsBackEqual)
{
    auto definition = sampleDefinition(Value::parse(R"({"type":"object","oneOf":[{"required":["path"]}]})"));
    definition.annotations = { .readOnlyHint = true, .idempotentHint = true };
    EXPECT_EQ(AutomationMCPToolDefinition::fromJson(written(definition)), definition);
}

TEST(AutomationMCPToolDefinition, RefusesIncompleteOrForeignRecords)
{
    expectDamageRefused(written(sampleDefinition()), {
        { "no validation schema", [](auto& json) { json.erase("validationSchema"); }, CodingError::Kind::keyNotFound, { "tool", "validationSchema" } },
        { "no wire commands", [](auto& json) { json.erase("wireCommands"); }, CodingError::Kind::keyNotFound, { "tool", "wireCommands" } },
        { "no title", [](auto& json) { json.erase("title"); }, CodingError::Kind::keyNotFound, { "tool", "title" } },
        { "hint missing", [](auto& json) { json["annotations"].erase("openWorldHint"); }, CodingError::Kind::keyNotFound, { "tool", "annotations", "openWorldHint" } },
        { "hint as a string", [](auto& json) { json["annotations"]["readOnlyHint"] = "true"; }, CodingError::Kind::typeMismatch, { "tool", "annotations", "readOnlyHint" } },
        { "unknown tool name", [](auto& json) { json["name"] = "Export"; }, CodingError::Kind::dataCorrupted, { "tool", "name" } },
        { "unknown wire command", [](auto& json) { json["wireCommands"][1] = "export.stop"; }, CodingError::Kind::dataCorrupted, { "tool", "wireCommands", "Index 1" } },
        { "description as a number", [](auto& json) { json["description"] = 3; }, CodingError::Kind::typeMismatch, { "tool", "description" } },
        { "schema with a non-finite number", [](auto& json) { json["outputSchema"]["maximum"] = std::numeric_limits<double>::infinity(); }, CodingError::Kind::dataCorrupted, { "tool", "outputSchema", "maximum" } },
    },
        [](const nlohmann::json& json) { AutomationMCPToolDefinition::fromJson(json, { "tool" }); });
}

}
