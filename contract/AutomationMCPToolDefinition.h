#pragma once

#include "contract/AutomationJSONValue.h"
#include "contract/AutomationMCPToolName.h"
#include "contract/AutomationWireCommand.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The MCP behaviour hints of a tool.
struct AutomationMCPToolAnnotations {
    bool readOnlyHint = false;
    bool destructiveHint = false;
    bool idempotentHint = false;
    bool openWorldHint = false;

    bool operator==(const AutomationMCPToolAnnotations&) const = default;

    // All four keys, always, in field order; reading requires all four.
    nlohmann::ordered_json toJson() const;
    static AutomationMCPToolAnnotations fromJson(const nlohmann::json&, const CodingPath& = {});
};

// One MCP tool. The input and output schemas are advertised to agents; the validation schema, which
// may be stricter, is what the arguments of a call must satisfy before any wire request is built.
struct AutomationMCPToolDefinition {
    AutomationMCPToolName name = AutomationMCPToolName::status;
    std::string title;
    std::string description;
    AutomationJSONValue inputSchema;
    AutomationJSONValue validationSchema;
    AutomationJSONValue outputSchema;
    AutomationMCPToolAnnotations annotations;
    std::vector<AutomationWireCommand> wireCommands;

    // Without a validation schema the tool validates against a copy of its input schema.
    static AutomationMCPToolDefinition make(AutomationMCPToolName, std::string title, std::string description,
        AutomationJSONValue inputSchema, std::optional<AutomationJSONValue> validationSchema,
        AutomationJSONValue outputSchema, AutomationMCPToolAnnotations, std::vector<AutomationWireCommand>);

    bool operator==(const AutomationMCPToolDefinition&) const = default;

    // All eight keys in field order; reading requires every one of them ("validationSchema" too).
    nlohmann::ordered_json toJson() const;
    static AutomationMCPToolDefinition fromJson(const nlohmann::json&, const CodingPath& = {});
};

}
