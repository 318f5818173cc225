#include "app/model/PersistedEnumEncoder.h"

namespace kestrovane {

namespace {

bool sameOptionalText(const std::optional<std::string>& remembered, std::optional<std::string_view> current)
{
    if (!remembered || !current)
        return !remembered && !current;
    return *remembered == *current;
}

}

void PersistedEnumEncoder::encodeRawValueIfPresent(std::optional<std::string_view> currentRawValue,
    std::string_view key, std::optional<std::string_view> contextRawValue)
{
    auto entry = m_unknownValues.find(std::string(key));
    if (entry != m_unknownValues.end()
        && sameOptionalText(entry->second.fallbackRawValue, currentRawValue)
        && sameOptionalText(entry->second.contextRawValue, contextRawValue)) {
        m_container.writeString(key, entry->second.rawValue);
        return;
    }
    if (currentRawValue)
        m_container.writeString(key, *currentRawValue);
}

}
