#include "platform/defaults/DefaultsReading.h"

namespace kestrovane {

namespace {

template<typename T>
std::optional<T> typed(const DefaultsReading& defaults, std::string_view key)
{
    auto stored = defaults.value(key);
    if (!stored)
        return std::nullopt;
    if (const T* value = stored->as<T>())
        return *value;
    return std::nullopt;
}

}

std::optional<bool> DefaultsReading::boolValue(std::string_view key) const { return typed<bool>(*this, key); }
std::optional<std::int64_t> DefaultsReading::integerValue(std::string_view key) const { return typed<std::int64_t>(*this, key); }
std::optional<std::string> DefaultsReading::stringValue(std::string_view key) const { return typed<std::string>(*this, key); }
std::optional<DefaultsData> DefaultsReading::dataValue(std::string_view key) const { return typed<DefaultsData>(*this, key); }
std::optional<DefaultsDate> DefaultsReading::dateValue(std::string_view key) const { return typed<DefaultsDate>(*this, key); }
std::optional<DefaultsArray> DefaultsReading::arrayValue(std::string_view key) const { return typed<DefaultsArray>(*this, key); }
std::optional<DefaultsDictionary> DefaultsReading::dictionaryValue(std::string_view key) const { return typed<DefaultsDictionary>(*this, key); }

std::optional<double> DefaultsReading::doubleValue(std::string_view key) const
{
    if (auto integer = integerValue(key))
        return static_cast<double>(*integer);
    return typed<double>(*this, key);
}

}
