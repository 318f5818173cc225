#include "mcp-tool/kit/KestrovaneCompiledSchema.h"

#include "contract/AutomationMCPToolSchemas.h"

#include <cmath>

namespace kestrovane::mcp {

namespace {

using Value = AutomationJSONValue;

std::optional<std::int64_t> integer(const Value* value)
{
    const std::optional<double> number = value ? value->number() : std::nullopt;
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number)
        return std::nullopt;
    // 2^63 is the first double past the range; -2^63 itself is inside it.
    if (*number < -9223372036854775808.0 || *number >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(*number);
}

std::optional<double> number(const Value* value)
{
    return value ? value->number() : std::nullopt;
}

std::vector<KestrovaneCompiledSchema> alternatives(const Value* shapes)
{
    std::vector<KestrovaneCompiledSchema> compiled;
    if (const Value::Array* array = shapes ? shapes->array() : nullptr) {
        compiled.reserve(array->size());
        for (const Value& shape : *array)
            compiled.emplace_back(shape);
    }
    return compiled;
}

}

std::vector<std::string> KestrovaneCompiledSchema::texts(const Value* value)
{
    std::vector<std::string> found;
    if (const Value::Array* array = value ? value->array() : nullptr) {
        for (const Value& element : *array) {
            if (const std::string* text = element.string())
                found.push_back(*text);
        }
    }
    return found;
}

KestrovaneCompiledSchema::KestrovaneCompiledSchema(const Value& schema)
    : source(&schema)
    , isObject(schema.object() != nullptr)
{
    // Nothing else of a schema that is no object is ever read: it fails every value.
    if (!isObject)
        return;
    if (const Value* value = schema.member("type"))
        type = value->string();
    constant = schema.member("const");
    if (const Value* value = schema.member("enum"))
        allowed = value->array();
    minLength = integer(schema.member("minLength"));
    maxLength = integer(schema.member("maxLength"));
    const Value* format = schema.member("format");
    uuid = format && format->string() && *format->string() == "uuid";
    minimum = number(schema.member("minimum"));
    maximum = number(schema.member("maximum"));
    exclusiveMinimum = number(schema.member("exclusiveMinimum"));

    propertiesValue = schema.member("properties");
    properties = propertiesValue ? propertiesValue->object() : nullptr;
    const Value* requiredValue = schema.member("required");
    const Value* additional = schema.member("additionalProperties");
    hasObjectRules = propertiesValue || requiredValue || additional;
    required = AutomationMCPToolSchemas::orderedUnique(texts(requiredValue));
    if (const Value::Array* names = requiredValue ? requiredValue->array() : nullptr) {
        for (const Value& name : *names) {
            if (const std::string* text = name.string())
                requiredAsWritten.push_back(text);
        }
    }
    closed = additional && additional->boolean() == false;
    if (properties) {
        propertySchemas.reserve(properties->size());
        for (const auto& [name, property] : *properties) {
            propertySchemas.emplace_back(&name, KestrovaneCompiledSchema(property));
            if (const Value* fixed = property.member("const"))
                fixedMembers.emplace_back(&name, fixed);
        }
    }

    if (const Value* value = schema.member("items"))
        items = std::make_unique<KestrovaneCompiledSchema>(*value);
    if (const Value* value = schema.member("not"))
        excluded = std::make_unique<KestrovaneCompiledSchema>(*value);
    anyOf = alternatives(schema.member("anyOf"));
    oneOf = alternatives(schema.member("oneOf"));
    if (!oneOf.empty())
        oneOfShapes = schema.member("oneOf")->array();
}

}
