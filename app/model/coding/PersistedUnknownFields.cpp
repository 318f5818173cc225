#include "app/model/coding/PersistedUnknownFields.h"

#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"
#include "platform/text/CanonicalEquivalence.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace kestrovane {

namespace {

// Keys match as the rest of the model compares text: letter case counts, but two canonically equivalent
// spellings are one key. Carrying such a spelling would put a second copy of an own member in the file.
bool isOwnKey(std::string_view key, std::span<const std::string_view> ownKeys)
{
    return std::any_of(ownKeys.begin(), ownKeys.end(), [&](std::string_view own) { return canonicallyEquivalent(key, own); });
}

}

PersistedJSONValue::Object PersistedUnknownFields::decode(const KeyedReader& from, std::span<const std::string_view> excluding)
{
    PersistedJSONValue::Object carried;
    for (const auto& key : from.keys()) {
        if (isOwnKey(key, excluding))
            continue;
        carried.emplace(key, PersistedJSONValue::decode(*from.member(key), from.pathFor(key)));
    }
    return carried;
}

void PersistedUnknownFields::encode(const PersistedJSONValue::Object& carried, KeyedWriter& to,
    std::span<const std::string_view> excluding)
{
    for (const auto& [key, value] : carried) {
        if (isOwnKey(key, excluding))
            continue;
        to.writeJson(key, PersistedJSONValue::encode(value, to.pathFor(key)));
    }
}

}
