#pragma once

#include <array>
#include <string_view>

namespace kestrovane::mcpserver::server {

// Where a schema holds further schemas, in the order they are checked.
inline constexpr std::array<std::string_view, 12> oneSchemaKeywords = { "additionalProperties", "additionalItems",
    "contains", "contentSchema", "else", "if", "items", "not", "propertyNames", "then", "unevaluatedItems",
    "unevaluatedProperties" };
inline constexpr std::array<std::string_view, 4> schemaArrayKeywords = { "allOf", "anyOf", "oneOf", "prefixItems" };
inline constexpr std::array<std::string_view, 5> schemaMapKeywords = { "$defs", "definitions", "dependentSchemas",
    "patternProperties", "properties" };

}
