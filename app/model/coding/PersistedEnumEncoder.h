#pragma once

#include "app/model/coding/PersistedEnumRawValue.h"
#include "platform/json/EnumRawValues.h"
#include "platform/json/KeyedWriter.h"

#include <optional>
#include <string_view>

namespace kestrovane {

// Writes enumerated settings of one persisted record, putting back a remembered unrecognised string
// while the setting still holds the case that replaced it and its context is unchanged. Writing never
// changes the table: after the user moves away from the fallback and back, the string returns.
class PersistedEnumEncoder {
public:
    PersistedEnumEncoder(KeyedWriter& container, const PersistedEnumRawValueTable& unknownValues)
        : m_container(container)
        , m_unknownValues(unknownValues)
    {
    }

    KeyedWriter& container() { return m_container; }

    template<typename Enum>
    void encodeIfPresent(const std::optional<Enum>& value, std::string_view key,
        std::optional<std::string_view> contextRawValue = std::nullopt)
    {
        std::optional<std::string_view> raw;
        if (value)
            raw = rawValue(*value);
        encodeRawValueIfPresent(raw, key, contextRawValue);
    }

    template<typename Enum>
    void encode(Enum value, std::string_view key, std::optional<std::string_view> contextRawValue = std::nullopt)
    {
        encodeIfPresent(std::optional<Enum>(value), key, contextRawValue);
    }

    // The rule itself, on raw strings; an absent value with no matching entry writes nothing.
    void encodeRawValueIfPresent(std::optional<std::string_view> currentRawValue, std::string_view key,
        std::optional<std::string_view> contextRawValue);

private:
    KeyedWriter& m_container;
    const PersistedEnumRawValueTable& m_unknownValues;
};

}
