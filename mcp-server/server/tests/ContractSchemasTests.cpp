#include "mcp-server/contract/Snapshot.h"
#include "mcp-server/server/SchemaValidator.h"

#include "contract/AutomationContractRegistry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

namespace contractSchemasTests {

using namespace kestrovane;
using namespace kestrovane::mcpserver;

namespace {

// The payload the command-line tool sends for the "contract" operation: every tool of the automation
// contract in its order, with its seven members and no validation schema.
std::string contractPayload()
{
    nlohmann::ordered_json tools = nlohmann::ordered_json::array();
    for (const auto& definition : AutomationContractRegistry::tools()) {
        nlohmann::ordered_json commands = nlohmann::ordered_json::array();
        for (auto command : definition.wireCommands)
            commands.push_back(std::string(rawValue(command)));
        tools.push_back({
            { "name", std::string(rawValue(definition.name)) },
            { "title", definition.title },
            { "description", definition.description },
            { "inputSchema", nlohmann::ordered_json::parse(definition.inputSchema.serialized()) },
            { "outputSchema", nlohmann::ordered_json::parse(definition.outputSchema.serialized()) },
            { "annotations", definition.annotations.toJson() },
            { "wireCommands", commands },
        });
    }
    nlohmann::ordered_json snapshot = { { "contractVersion", "1" }, { "implementationVersion", "1.0.0" }, { "tools", tools } };
    return snapshot.dump();
}

// What valijson enforces in draft 7, and the keywords that only annotate or hold subschemas for
// references. Anything else in a contract schema would be a constraint nobody checks.
const std::set<std::string> understoodKeywords = {
    "$ref", "additionalItems", "additionalProperties", "allOf", "anyOf", "const", "contains", "dependencies", "enum",
    "exclusiveMaximum", "exclusiveMinimum", "format", "if", "then", "else", "items", "maxItems", "maxLength",
    "maxProperties", "maximum", "minItems", "minLength", "minProperties", "minimum", "multipleOf", "not", "oneOf",
    "pattern", "patternProperties", "properties", "propertyNames", "required", "type", "uniqueItems",
    "$schema", "$id", "$comment", "title", "description", "default", "examples", "definitions", "readOnly", "writeOnly",
};

// Schema positions only: the members of "properties" are names, not keywords; values of "const",
// "enum", "default" and "examples" are data.
void collectKeywords(const nlohmann::json& schema, std::set<std::string>& found)
{
    if (!schema.is_object())
        return;
    for (const auto& [keyword, value] : schema.items()) {
        found.insert(keyword);
        if (keyword == "properties" || keyword == "patternProperties" || keyword == "definitions" || keyword == "$defs"
            || keyword == "dependencies") {
            for (const auto& [name, subschema] : value.items())
                collectKeywords(subschema, found);
        } else if (keyword == "allOf" || keyword == "anyOf" || keyword == "oneOf" || (keyword == "items" && value.is_array())) {
            for (const auto& subschema : value)
                collectKeywords(subschema, found);
        } else if (value.is_object() && keyword != "const" && keyword != "enum" && keyword != "default" && keyword != "examples") {
            collectKeywords(value, found);
        }
    }
}

}

TEST(ContractSchemas, TheRealSnapshotParsesAndEverySchemaCompiles)
{
    contract::Snapshot snapshot = contract::parse(contractPayload());
    ASSERT_EQ(snapshot.tools.size(), AutomationContractRegistry::tools().size());
    for (const auto& tool : snapshot.tools) {
        SCOPED_TRACE(tool.name);
        EXPECT_NO_THROW(server::compileSchema(tool.inputSchema, "input", tool.name));
        EXPECT_NO_THROW(server::compileSchema(tool.outputSchema, "output", tool.name));
    }
}

TEST(ContractSchemas, UseOnlyKeywordsTheValidatorEnforces)
{
    contract::Snapshot snapshot = contract::parse(contractPayload());
    for (const auto& tool : snapshot.tools) {
        SCOPED_TRACE(tool.name);
        std::set<std::string> found;
        collectKeywords(nlohmann::json::parse(tool.inputSchema), found);
        collectKeywords(nlohmann::json::parse(tool.outputSchema), found);
        for (const auto& keyword : found)
            EXPECT_TRUE(understoodKeywords.contains(keyword)) << keyword;
    }
}

}
