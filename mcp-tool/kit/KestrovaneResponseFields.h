#pragma once

#include "contract/AutomationJSONValue.h"
#include "platform/uuid/Uuid.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrovane::mcp::KestrovaneResponseFields {

using Fields = AutomationJSONValue::Object;

inline const AutomationJSONValue* member(std::string_view key, const Fields& fields)
{
    auto found = fields.find(std::string(key));
    return found == fields.end() ? nullptr : &found->second;
}

// The identifier under the key; nothing for a missing member, a non-string or text that is no UUID.
inline std::optional<Uuid> uuidAt(std::string_view key, const Fields& fields)
{
    const AutomationJSONValue* value = member(key, fields);
    return value && value->string() ? Uuid::fromString(*value->string()) : std::nullopt;
}

inline bool isTrue(std::string_view key, const Fields& fields)
{
    const AutomationJSONValue* value = member(key, fields);
    return value && value->boolean() == true;
}

}
