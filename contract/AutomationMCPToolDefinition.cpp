#include "contract/AutomationMCPToolDefinition.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

using ContractCoding::appending;
using ContractCoding::requireMember;

bool readHint(const nlohmann::json& object, const char* key, const CodingPath& path)
{
    return ContractCoding::readBool(requireMember(object, key, path), appending(path, key));
}

std::string readText(const nlohmann::json& object, const char* key, const CodingPath& path)
{
    return ContractCoding::readString(requireMember(object, key, path), appending(path, key));
}

AutomationJSONValue readSchema(const nlohmann::json& object, const char* key, const CodingPath& path)
{
    return AutomationJSONValue::fromJson(requireMember(object, key, path), appending(path, key));
}

}

nlohmann::ordered_json AutomationMCPToolAnnotations::toJson() const
{
    return {
        { "readOnlyHint", readOnlyHint },
        { "destructiveHint", destructiveHint },
        { "idempotentHint", idempotentHint },
        { "openWorldHint", openWorldHint },
    };
}

AutomationMCPToolAnnotations AutomationMCPToolAnnotations::fromJson(const nlohmann::json& json, const CodingPath& path)
{
    const auto& object = ContractCoding::requireObject(json, path);
    return {
        .readOnlyHint = readHint(object, "readOnlyHint", path),
        .destructiveHint = readHint(object, "destructiveHint", path),
        .idempotentHint = readHint(object, "idempotentHint", path),
        .openWorldHint = readHint(object, "openWorldHint", path),
    };
}

AutomationMCPToolDefinition AutomationMCPToolDefinition::make(AutomationMCPToolName name, std::string title,
    std::string description, AutomationJSONValue inputSchema, std::optional<AutomationJSONValue> validationSchema,
    AutomationJSONValue outputSchema, AutomationMCPToolAnnotations annotations,
    std::vector<AutomationWireCommand> wireCommands)
{
    AutomationJSONValue validation = validationSchema ? std::move(*validationSchema) : inputSchema;
    return {
        .name = name,
        .title = std::move(title),
        .description = std::move(description),
        .inputSchema = std::move(inputSchema),
        .validationSchema = std::move(validation),
        .outputSchema = std::move(outputSchema),
        .annotations = annotations,
        .wireCommands = std::move(wireCommands),
    };
}

nlohmann::ordered_json AutomationMCPToolDefinition::toJson() const
{
    auto commands = nlohmann::ordered_json::array();
    for (auto command : wireCommands)
        commands.push_back(rawValue(command));
    return {
        { "name", rawValue(name) },
        { "title", title },
        { "description", description },
        { "inputSchema", inputSchema.toJson({ "inputSchema" }) },
        { "validationSchema", validationSchema.toJson({ "validationSchema" }) },
        { "outputSchema", outputSchema.toJson({ "outputSchema" }) },
        { "annotations", annotations.toJson() },
        { "wireCommands", std::move(commands) },
    };
}

AutomationMCPToolDefinition AutomationMCPToolDefinition::fromJson(const nlohmann::json& json, const CodingPath& path)
{
    const auto& object = ContractCoding::requireObject(json, path);
    AutomationMCPToolDefinition definition;
    definition.name = readRawValue<AutomationMCPToolName>(requireMember(object, "name", path), appending(path, "name"));
    definition.title = readText(object, "title", path);
    definition.description = readText(object, "description", path);
    definition.inputSchema = readSchema(object, "inputSchema", path);
    definition.validationSchema = readSchema(object, "validationSchema", path);
    definition.outputSchema = readSchema(object, "outputSchema", path);
    definition.annotations = AutomationMCPToolAnnotations::fromJson(requireMember(object, "annotations", path),
        appending(path, "annotations"));
    definition.wireCommands = readRawValueArray<AutomationWireCommand>(requireMember(object, "wireCommands", path),
        appending(path, "wireCommands"));
    return definition;
}

}
