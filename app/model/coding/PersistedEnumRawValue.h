#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// One enumeration string that a reader did not recognise, remembered so that it can be written back
// for as long as the setting still holds the case that was put in its place.
struct PersistedEnumRawValue {
    // The text exactly as read.
    std::string rawValue;
    // Raw value of the substituted case; absent when the reader substituted "no value".
    std::optional<std::string> fallbackRawValue;
    // Raw value of the setting this one depends on, as it stood when reading.
    std::optional<std::string> contextRawValue;

    bool operator==(const PersistedEnumRawValue&) const = default;
};

// Keyed by the owning record's own JSON member names, never by paths.
using PersistedEnumRawValueTable = std::map<std::string, PersistedEnumRawValue>;

// Both absent, or both present and equal: how a remembered fallback or context matches the current raw value.
bool sameOptionalRawValue(const std::optional<std::string>& remembered, std::optional<std::string_view> current);

std::size_t hashValue(const PersistedEnumRawValue&);
std::size_t hashValue(const PersistedEnumRawValueTable&);

}
