#include "app/model/coding/PersistedEnumEncoder.h"

namespace kestrovane {

void PersistedEnumEncoder::encodeRawValueIfPresent(std::optional<std::string_view> currentRawValue,
    std::string_view key, std::optional<std::string_view> contextRawValue)
{
    auto entry = m_unknownValues.find(std::string(key));
    if (entry != m_unknownValues.end()
        && sameOptionalRawValue(entry->second.fallbackRawValue, currentRawValue)
        && sameOptionalRawValue(entry->second.contextRawValue, contextRawValue)) {
        m_container.writeString(key, entry->second.rawValue);
        return;
    }
    if (currentRawValue)
        m_container.writeString(key, *currentRawValue);
}

}
