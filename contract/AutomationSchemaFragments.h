#pragma once

#include "contract/AutomationJSONValue.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// Small JSON-schema pieces that the shared shapes and the tool definitions build in place. Each
// writes exactly the keywords it names; a description is written only when given.
namespace AutomationSchemaFragments {

using Names = std::vector<std::string>;

// {"type": type}, with a description when given.
AutomationJSONValue typed(std::string type, std::optional<std::string> description = {});
// The schema with its description set (or replaced).
AutomationJSONValue described(AutomationJSONValue schema, std::string description);
AutomationJSONValue stringEnum(const Names& values, std::optional<std::string> description = {});
AutomationJSONValue stringConstant(std::string value);
AutomationJSONValue booleanConstant(bool value);
// A string of exactly 36 characters with "format": "uuid": the hyphenated text form of a UUID.
AutomationJSONValue uuidString(std::optional<std::string> description = {});
AutomationJSONValue boundedString(std::size_t minimumLength, std::size_t maximumLength, std::optional<std::string> description = {});
// An object schema that admits further members, with no required list.
AutomationJSONValue openObject(AutomationJSONValue::Object properties, std::optional<std::string> description = {});
// {"anyOf": [schema, {"type": "null"}]}: the value or null, in that order.
AutomationJSONValue nullable(AutomationJSONValue schema);
// A stroke, font or badge size as a fraction of the image height: above 0, at most 1.
AutomationJSONValue strokeWidth();

inline constexpr const char* normalizedPointDescription = "A point in normalized 0...1 image coordinates.";

// A JSON array of the names, in order.
AutomationJSONValue stringArray(const Names& names);

}

}
