#pragma once

#include "contract/AutomationJSONValue.h"

#include <optional>
#include <string>

namespace kestrovane {

// Builders of the recurring JSON-schema objects. A key is written only when its option is present
// (a Boolean option that is present and false is present); "type" is always written.
namespace AutomationJSONSchema {

struct NumberOptions {
    std::optional<std::string> description;
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<double> exclusiveMinimum;
};

struct IntegerOptions {
    std::optional<std::string> description;
    std::optional<double> minimum;
    std::optional<double> maximum;
};

struct BooleanOptions {
    std::optional<std::string> description;
    std::optional<bool> constant; // written as "const"
    std::optional<bool> defaultValue; // written as "default"
};

AutomationJSONValue number(NumberOptions = {});
AutomationJSONValue integer(IntegerOptions = {});
AutomationJSONValue boolean(BooleanOptions = {});
AutomationJSONValue array(AutomationJSONValue items, std::optional<std::string> description = {});

// Always declares "type": "object", whatever the alternatives are.
AutomationJSONValue oneOf(AutomationJSONValue::Array alternatives, std::optional<std::string> description = {});

}

}
