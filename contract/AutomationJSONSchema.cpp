#include "contract/AutomationJSONSchema.h"

namespace kestrovane::AutomationJSONSchema {

namespace {

template<typename Value>
void setIfPresent(AutomationJSONValue::Object& object, const char* key, const std::optional<Value>& value)
{
    if (value)
        object[key] = *value;
}

}

AutomationJSONValue number(NumberOptions options)
{
    AutomationJSONValue::Object schema { { "type", "number" } };
    setIfPresent(schema, "description", options.description);
    setIfPresent(schema, "minimum", options.minimum);
    setIfPresent(schema, "maximum", options.maximum);
    setIfPresent(schema, "exclusiveMinimum", options.exclusiveMinimum);
    return schema;
}

AutomationJSONValue integer(IntegerOptions options)
{
    AutomationJSONValue::Object schema { { "type", "integer" } };
    setIfPresent(schema, "description", options.description);
    setIfPresent(schema, "minimum", options.minimum);
    setIfPresent(schema, "maximum", options.maximum);
    return schema;
}

AutomationJSONValue boolean(BooleanOptions options)
{
    AutomationJSONValue::Object schema { { "type", "boolean" } };
    setIfPresent(schema, "description", options.description);
    setIfPresent(schema, "const", options.constant);
    setIfPresent(schema, "default", options.defaultValue);
    return schema;
}

AutomationJSONValue array(AutomationJSONValue items, std::optional<std::string> description)
{
    AutomationJSONValue::Object schema { { "type", "array" }, { "items", std::move(items) } };
    setIfPresent(schema, "description", description);
    return schema;
}

AutomationJSONValue oneOf(AutomationJSONValue::Array alternatives, std::optional<std::string> description)
{
    AutomationJSONValue::Object schema { { "type", "object" }, { "oneOf", std::move(alternatives) } };
    setIfPresent(schema, "description", description);
    return schema;
}

}
