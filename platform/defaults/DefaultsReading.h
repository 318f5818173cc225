#pragma once

#include "platform/defaults/DefaultsValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// Read access to a defaults suite. Components that only read preferences take this interface.
// A typed read of a key that holds another kind gives nothing, as an absent key does.
class DefaultsReading {
public:
    virtual ~DefaultsReading() = default;

    virtual std::optional<DefaultsValue> value(std::string_view key) const = 0;

    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<std::int64_t> integerValue(std::string_view key) const;
    // An integer reads as a double too, as a stored number would.
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<DefaultsData> dataValue(std::string_view key) const;
    std::optional<DefaultsDate> dateValue(std::string_view key) const;
    std::optional<DefaultsArray> arrayValue(std::string_view key) const;
    std::optional<DefaultsDictionary> dictionaryValue(std::string_view key) const;
};

}
