#pragma once

#include "contract/ContractCoding.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kestrovane {

// The contract's enumerations with string raw values. Each specialises RawValues<E> with its type
// name and one table of (case, raw value) in declaration order; every conversion, both ways, and
// the strict JSON coding go through that table.
template<typename Enum>
struct RawValueEntry {
    Enum value;
    std::string_view rawValue;
};

template<typename Enum>
struct RawValues;
// static constexpr std::string_view typeName;
// static std::span<const RawValueEntry<Enum>> entries();

// Declares the specialisation; its entries() is defined beside the table in the enumeration's .cpp.
#define KV_DECLARE_RAW_VALUES(Enum)                                                                                    \
    template<>                                                                                                         \
    struct RawValues<Enum> {                                                                                           \
        static constexpr std::string_view typeName = #Enum;                                                            \
        static std::span<const RawValueEntry<Enum>> entries();                                                         \
    }

// Defines entries() from the (case, raw value) pairs, in declaration order.
#define KV_RAW_VALUE_TABLE(Enum, ...)                                                                                  \
    std::span<const RawValueEntry<Enum>> RawValues<Enum>::entries()                                                   \
    {                                                                                                                  \
        using enum Enum;                                                                                               \
        static constexpr RawValueEntry<Enum> table[] = { __VA_ARGS__ };                                                \
        return table;                                                                                                  \
    }

template<typename Enum>
std::string_view rawValue(Enum value)
{
    for (const auto& entry : RawValues<Enum>::entries()) {
        if (entry.value == value)
            return entry.rawValue;
    }
    return {};
}

// Exact and case-sensitive: no trimming, no folding.
template<typename Enum>
std::optional<Enum> fromRawValue(std::string_view text)
{
    for (const auto& entry : RawValues<Enum>::entries()) {
        if (entry.rawValue == text)
            return entry.value;
    }
    return std::nullopt;
}

template<typename Enum>
std::vector<Enum> allCases()
{
    std::vector<Enum> cases;
    for (const auto& entry : RawValues<Enum>::entries())
        cases.push_back(entry.value);
    return cases;
}

// Reads a raw string; anything that is no string, or not one of the raw values, throws CodingError.
template<typename Enum>
Enum readRawValue(const nlohmann::json& json, const CodingPath& path)
{
    const std::string& text = ContractCoding::readString(json, path);
    if (auto value = fromRawValue<Enum>(text))
        return *value;
    ContractCoding::failInvalidRawValue(RawValues<Enum>::typeName, text, path);
}

}

namespace kestrovane {

// An array of raw strings, read in order.
template<typename Enum>
std::vector<Enum> readRawValueArray(const nlohmann::json& json, const CodingPath& path)
{
    std::vector<Enum> values;
    ContractCoding::forEachElement(json, path, [&](const nlohmann::json& element, const CodingPath& elementPath) {
        values.push_back(readRawValue<Enum>(element, elementPath));
    });
    return values;
}

}
