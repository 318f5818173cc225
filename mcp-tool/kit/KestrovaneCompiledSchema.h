#pragma once

#include "contract/AutomationJSONValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrovane::mcp {

// A schema in the contract's subset of JSON Schema with its keywords looked up once: what
// KestrovaneToolInputValidator reads of a schema on every value, read when the schema is compiled
// instead. It points into the schema it was made from, which must outlive it; the contract's
// schemas live as long as the process.
struct KestrovaneCompiledSchema {
    explicit KestrovaneCompiledSchema(const AutomationJSONValue& schema);

    // The texts among the elements of an array; nothing for anything else.
    static std::vector<std::string> texts(const AutomationJSONValue* value);

    const AutomationJSONValue* source;
    bool isObject = false;
    const std::string* type = nullptr;
    const AutomationJSONValue* constant = nullptr;
    const AutomationJSONValue::Array* allowed = nullptr;
    // Whole numbers within the signed 64-bit range; other values leave the rule unapplied.
    std::optional<std::int64_t> minLength;
    std::optional<std::int64_t> maxLength;
    bool uuid = false;
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<double> exclusiveMinimum;

    // Any of "properties", "required" or "additionalProperties" makes the value an object.
    bool hasObjectRules = false;
    const AutomationJSONValue* propertiesValue = nullptr;
    const AutomationJSONValue::Object* properties = nullptr;
    std::vector<std::string> required;
    // The texts of "required" as written, repeats kept.
    std::vector<const std::string*> requiredAsWritten;
    // The properties whose object schema fixes the member with "const".
    std::vector<std::pair<const std::string*, const AutomationJSONValue*>> fixedMembers;
    bool closed = false;
    // One for each of "properties", in its (ascending) order.
    std::vector<std::pair<const std::string*, KestrovaneCompiledSchema>> propertySchemas;

    std::unique_ptr<KestrovaneCompiledSchema> items;
    std::unique_ptr<KestrovaneCompiledSchema> excluded;
    // Only for a non-empty array.
    std::vector<KestrovaneCompiledSchema> anyOf;
    std::vector<KestrovaneCompiledSchema> oneOf;
    const AutomationJSONValue::Array* oneOfShapes = nullptr;
};

}
