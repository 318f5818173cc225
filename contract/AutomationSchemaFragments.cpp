#include "contract/AutomationSchemaFragments.h"

namespace kestrovane::AutomationSchemaFragments {

using Object = AutomationJSONValue::Object;
using Array = AutomationJSONValue::Array;

AutomationJSONValue typed(std::string type, std::optional<std::string> description)
{
    Object schema { { "type", std::move(type) } };
    if (description)
        schema["description"] = std::move(*description);
    return schema;
}

AutomationJSONValue described(AutomationJSONValue schema, std::string description)
{
    if (auto* members = schema.object())
        (*members)["description"] = std::move(description);
    return schema;
}

AutomationJSONValue stringEnum(const Names& values, std::optional<std::string> description)
{
    auto schema = typed("string", std::move(description));
    (*schema.object())["enum"] = stringArray(values);
    return schema;
}

AutomationJSONValue stringConstant(std::string value)
{
    return Object { { "type", "string" }, { "const", std::move(value) } };
}

AutomationJSONValue booleanConstant(bool value)
{
    return Object { { "type", "boolean" }, { "const", value } };
}

AutomationJSONValue uuidString(std::optional<std::string> description)
{
    auto schema = boundedString(36, 36, std::move(description));
    (*schema.object())["format"] = "uuid";
    return schema;
}

AutomationJSONValue boundedString(std::size_t minimumLength, std::size_t maximumLength, std::optional<std::string> description)
{
    auto schema = typed("string", std::move(description));
    (*schema.object())["minLength"] = minimumLength;
    (*schema.object())["maxLength"] = maximumLength;
    return schema;
}

AutomationJSONValue openObject(Object properties, std::optional<std::string> description)
{
    Object schema {
        { "type", "object" },
        { "properties", std::move(properties) },
        { "additionalProperties", true },
    };
    if (description)
        schema["description"] = std::move(*description);
    return schema;
}

AutomationJSONValue nullable(AutomationJSONValue schema)
{
    return Object { { "anyOf", Array { std::move(schema), typed("null") } } };
}

AutomationJSONValue strokeWidth()
{
    return Object { { "type", "number" }, { "maximum", 1 }, { "exclusiveMinimum", 0 } };
}

AutomationJSONValue stringArray(const Names& names)
{
    Array values;
    for (const auto& name : names)
        values.emplace_back(name);
    return values;
}

}
