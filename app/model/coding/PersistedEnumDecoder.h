#pragma once

#include "app/model/coding/PersistedEnumRawValue.h"
#include "platform/json/EnumRawValues.h"
#include "platform/json/KeyedReader.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestrovane {

// Reads enumerated settings of one persisted record. An unrecognised string never fails the read: the
// fallback is used and the string is remembered in `unknownValues`, which the record keeps after
// reading so that its writer can put the string back. A present member that is not a string fails.
class PersistedEnumDecoder {
public:
    explicit PersistedEnumDecoder(const KeyedReader& container)
        : m_container(container)
    {
    }

    const KeyedReader& container() const { return m_container; }
    const PersistedEnumRawValueTable& unknownValues() const { return m_unknownValues; }
    PersistedEnumRawValueTable takeUnknownValues() { return std::move(m_unknownValues); }

    // `resolve(std::string_view) -> std::optional<Enum>` may accept older spellings as well.
    template<typename Enum, typename Resolve>
    Enum decode(std::string_view key, Enum fallback, Resolve&& resolve)
    {
        auto text = m_container.readStringIfPresent(key);
        if (!text)
            return fallback;
        return resolveOrRemember(key, *text, fallback, resolve);
    }

    template<typename Enum>
    Enum decode(std::string_view key, Enum fallback)
    {
        return decode(key, fallback, enumFromRawValue<Enum>);
    }

    // As `decode`, but a missing or null member fails like any other required member.
    template<typename Enum>
    Enum decodeRequired(std::string_view key, Enum fallback)
    {
        return resolveOrRemember(key, m_container.readString(key), fallback, enumFromRawValue<Enum>);
    }

    template<typename Enum, typename Resolve>
    std::optional<Enum> decodeIfPresent(std::string_view key, std::optional<Enum> unknownFallback,
        std::optional<std::string> contextRawValue, Resolve&& resolve)
    {
        auto text = m_container.readStringIfPresent(key);
        if (!text)
            return std::nullopt;
        if (std::optional<Enum> found = resolve(std::string_view(*text)))
            return found;
        std::optional<std::string> fallbackRawValue;
        if (unknownFallback)
            fallbackRawValue = std::string(rawValue(*unknownFallback));
        remember(key, { *text, std::move(fallbackRawValue), std::move(contextRawValue) });
        return unknownFallback;
    }

    template<typename Enum>
    std::optional<Enum> decodeIfPresent(std::string_view key, std::optional<Enum> unknownFallback = std::nullopt,
        std::optional<std::string> contextRawValue = std::nullopt)
    {
        return decodeIfPresent(key, unknownFallback, std::move(contextRawValue), enumFromRawValue<Enum>);
    }

    bool hasUnknownValue(std::string_view key) const { return m_unknownValues.contains(std::string(key)); }

    // Records an unrecognised string under the key, replacing any earlier entry for it.
    void remember(std::string_view key, PersistedEnumRawValue value)
    {
        m_unknownValues.insert_or_assign(std::string(key), std::move(value));
    }

private:
    template<typename Enum, typename Resolve>
    Enum resolveOrRemember(std::string_view key, const std::string& text, Enum fallback, Resolve&& resolve)
    {
        if (std::optional<Enum> found = resolve(std::string_view(text)))
            return *found;
        remember(key, { text, std::string(rawValue(fallback)), std::nullopt });
        return fallback;
    }

    const KeyedReader& m_container;
    PersistedEnumRawValueTable m_unknownValues;
};

}
