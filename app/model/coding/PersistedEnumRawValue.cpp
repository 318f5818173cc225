#include "app/model/coding/PersistedEnumRawValue.h"

#include "app/model/coding/HashCombine.h"

namespace kestrovane {

bool sameOptionalRawValue(const std::optional<std::string>& remembered, std::optional<std::string_view> current)
{
    if (!remembered || !current)
        return !remembered && !current;
    return *remembered == *current;
}

std::size_t hashValue(const PersistedEnumRawValue& value)
{
    std::size_t seed = 0;
    hashCombine(seed, value.rawValue);
    hashCombine(seed, value.fallbackRawValue);
    hashCombine(seed, value.contextRawValue);
    return seed;
}

std::size_t hashValue(const PersistedEnumRawValueTable& table)
{
    std::size_t seed = table.size();
    for (const auto& [key, value] : table) {
        hashCombine(seed, key);
        hashCombine(seed, hashValue(value));
    }
    return seed;
}

}
