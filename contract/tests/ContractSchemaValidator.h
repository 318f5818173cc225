#pragma once

#include "contract/AutomationMCPToolName.h"
#include "contract/AutomationJSONValue.h"

#include <optional>
#include <string>

namespace kestrovane {

// Checks a call's arguments against a tool's validation or input schema, and a reply against its
// output schema, with a draft-7 validator. Where the validator falls short of JSON Schema it is
// helped: "format": "uuid" is checked as 8-4-4-4-12 hex digits, and arguments holding U+0000 are
// refused before the schema is consulted (the validator stops counting a string's length there).
namespace ContractSchemaValidator {

enum class Schema { input, validation, output };

// Nothing when the value satisfies the schema; otherwise a message naming the tool and the failing
// JSON path.
std::optional<std::string> violation(AutomationMCPToolName, Schema, const AutomationJSONValue&);

// True when the schema itself is one the validator can load.
bool loads(const AutomationJSONValue& schema);

}

}
