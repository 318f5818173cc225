#include "contract/AutomationMCPToolDefinition.h"

#include "platform/json/KeyedReader.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

// A schema may be any JSON value, null included, but its key must be there.
AutomationJSONValue readSchema(const KeyedReader& reader, std::string_view key)
{
    const nlohmann::json* value = reader.member(key);
    return AutomationJSONValue::fromJson(value ? *value : reader.required(key), reader.pathFor(key));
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
    KeyedReader reader(json, path);
    return {
        .readOnlyHint = reader.readBool("readOnlyHint"),
        .destructiveHint = reader.readBool("destructiveHint"),
        .idempotentHint = reader.readBool("idempotentHint"),
        .openWorldHint = reader.readBool("openWorldHint"),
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
    KeyedReader reader(json, path);
    return {
        .name = reader.decode("name", decodeEnum<AutomationMCPToolName>),
        .title = reader.readString("title"),
        .description = reader.readString("description"),
        .inputSchema = readSchema(reader, "inputSchema"),
        .validationSchema = readSchema(reader, "validationSchema"),
        .outputSchema = readSchema(reader, "outputSchema"),
        .annotations = reader.decode("annotations", AutomationMCPToolAnnotations::fromJson),
        .wireCommands = reader.decode("wireCommands",
            [](const nlohmann::json& commands, const CodingPath& commandsPath) {
                return readArray(commands, commandsPath, decodeEnum<AutomationWireCommand>);
            }),
    };
}

}
