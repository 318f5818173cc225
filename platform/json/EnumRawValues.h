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
//
// Two optional members give a type its own reading rule when it is coded on its own:
//   static constexpr RawValueCase<E> olderRawValues[] = { ... };  // spellings of older versions, read
//                                                                 // after the raw values, never written
//   static constexpr E decodingFallback = E::...;                 // what any other string reads as;
//                                                                 // without it such a string fails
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

// The raw values first, then the type's older spellings; none for any other string.
template<typename Enum>
constexpr std::optional<Enum> enumFromStoredValue(std::string_view text)
{
    if (auto found = enumFromRawValue<Enum>(text))
        return found;
    if constexpr (requires { EnumRawValues<Enum>::olderRawValues; })
        return findRawValue(EnumRawValues<Enum>::olderRawValues, text);
    return std::nullopt;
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

// Reading of an enumeration coded on its own: a raw value or an older spelling of the type; any other
// string reads as the type's decoding fallback or, for a type without one, fails with dataCorrupted.
// Anything that is not a string fails with typeMismatch.
template<typename Enum>
Enum decodeEnum(const nlohmann::json& value, const CodingPath& path)
{
    std::string text = readString(value, path);
    if (auto found = enumFromStoredValue<Enum>(text))
        return *found;
    if constexpr (requires { EnumRawValues<Enum>::decodingFallback; })
        return EnumRawValues<Enum>::decodingFallback;
    else
        throwUnknownRawValue(EnumRawValues<Enum>::typeName, text, path);
}

nlohmann::json jsonString(std::string_view);

// The raw string of a case as a JSON string.
template<typename Enum, typename Json = nlohmann::json>
Json encodeEnum(const Enum& value, const CodingPath& = {})
{
    return jsonString(rawValue(value));
}

}
