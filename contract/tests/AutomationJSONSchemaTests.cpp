#include "contract/AutomationJSONSchema.h"

#include <gtest/gtest.h>

namespace automationJSONSchemaTests {

using namespace kestrovane;
using Value = AutomationJSONValue;

TEST(AutomationJSONSchema, WritesAKeyOnlyForAPresentArgument)
{
    struct Case {
        const char* name;
        Value built;
        const char* expected;
    };
    const Case cases[] = {
        { "integer with only a minimum", AutomationJSONSchema::integer({ .minimum = 0 }), R"({"type":"integer","minimum":0})" },
        { "boolean with constant false", AutomationJSONSchema::boolean({ .constant = false }), R"({"type":"boolean","const":false})" },
        { "boolean with default false", AutomationJSONSchema::boolean({ .defaultValue = false }),
            R"({"type":"boolean","default":false})" },
        { "bare number", AutomationJSONSchema::number(), R"({"type":"number"})" },
        { "number with every bound", AutomationJSONSchema::number({ .description = "d", .minimum = -1, .maximum = 1, .exclusiveMinimum = 0 }),
            R"({"type":"number","description":"d","minimum":-1,"maximum":1,"exclusiveMinimum":0})" },
        { "integer with a maximum", AutomationJSONSchema::integer({ .description = "n", .maximum = 500 }),
            R"({"type":"integer","description":"n","maximum":500})" },
        { "array", AutomationJSONSchema::array(Value::Object { { "type", "string" } }),
            R"({"type":"array","items":{"type":"string"}})" },
        { "array with description", AutomationJSONSchema::array(true, "all"), R"({"type":"array","items":true,"description":"all"})" },
        { "empty one-of", AutomationJSONSchema::oneOf({}), R"({"type":"object","oneOf":[]})" },
        { "one-of keeps its order and is always an object", AutomationJSONSchema::oneOf({ Value::Object { { "type", "string" } }, Value::Object { { "type", "null" } } }, "x"),
            R"({"type":"object","oneOf":[{"type":"string"},{"type":"null"}],"description":"x"})" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.built, Value::parse(testCase.expected)) << testCase.built.serialized();
    }
}

}
