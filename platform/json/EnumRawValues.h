#pragma once

#include "platform/json/CodingError.h"
#include "platform/json/JsonScalars.h"

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

template<typename Enum>
struct RawValueCase {
    Enum value;
    std::string_view rawValue;
};

// The one table that maps an enumeration with string raw values to its strings, used both ways.
// Specialise it next to the enumeration:
//
//   template<> struct EnumRawValues<MosaicStyle> {
//       static constexpr std::string_view typeName = "MosaicStyle";
//       static constexpr RawValueCase<MosaicStyle> cases[] = { { MosaicStyle::pixelate, "pixelate" }, ... };
//   };
//
// The order of `cases` is the declaration order of the enumeration (its list of all cases).
template<typename Enum>
struct EnumRawValues;

template<typename Enum>
constexpr std::string_view rawValue(Enum value)
{
    for (const auto& entry : EnumRawValues<Enum>::cases) {
        if (entry.value == value)
            return entry.rawValue;
    }
    return {};
}

// Exact, case-sensitive match in any table of cases (the enumeration's own, or one of older spellings).
template<typename Enum, std::size_t count>
constexpr std::optional<Enum> findRawValue(const RawValueCase<Enum> (&table)[count], std::string_view text)
{
    for (const auto& entry : table) {
        if (entry.rawValue == text)
            return entry.value;
    }
    return std::nullopt;
}

template<typename Enum>
constexpr std::optional<Enum> enumFromRawValue(std::string_view text)
{
    return findRawValue(EnumRawValues<Enum>::cases, text);
}

template<typename Enum>
constexpr auto allCases()
{
    constexpr std::size_t count = std::size(EnumRawValues<Enum>::cases);
    std::array<Enum, count> values {};
    for (std::size_t index = 0; index < count; ++index)
        values[index] = EnumRawValues<Enum>::cases[index].value;
    return values;
}

[[noreturn]] void throwUnknownRawValue(std::string_view typeName, const std::string& text, const CodingPath&);

// Strict reading of an enumeration coded on its own: any string that is not a raw value fails with
// dataCorrupted, anything that is not a string with typeMismatch.
template<typename Enum>
Enum decodeEnum(const nlohmann::json& value, const CodingPath& path)
{
    std::string text = readString(value, path);
    if (auto found = enumFromRawValue<Enum>(text))
        return *found;
    throwUnknownRawValue(EnumRawValues<Enum>::typeName, text, path);
}

}
