#include "app/model/presets/UserStylePreset.h"

#include "app/model/coding/DefaultsJsonRecord.h"
#include "app/model/coding/HashCombine.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"
#include "platform/text/CanonicalEquivalence.h"
#include "platform/text/Localizer.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <algorithm>

namespace kestrovane {

namespace {

// 2001-01-01 00:00:00 UTC in Unix time.
constexpr double referenceDateUnixSeconds = 978307200;
constexpr std::string_view defaultNamePattern = "Style %d";

std::optional<std::vector<UserStylePreset>> decodedList(const DefaultsReading& defaults)
{
    auto json = DefaultsJsonRecord::read(defaults, UserStylePresetStore::key);
    if (!json)
        return std::nullopt;
    try {
        return readArray(*json, {}, UserStylePreset::decode);
    } catch (const CodingError&) {
        return std::nullopt;
    }
}

bool storedListDecodes(const DefaultsReading& defaults)
{
    return decodedList(defaults).has_value();
}

}

double UserStylePreset::secondsSinceReferenceDateNow()
{
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count() - referenceDateUnixSeconds;
}

UserStylePreset UserStylePreset::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return {
        .id = reader.decode("id", Uuid::decode),
        .name = reader.readString("name"),
        .snapshot = reader.decode("snapshot", StylePresetSnapshot::decode),
        .createdAt = reader.readDouble("createdAt"),
        .updatedAt = reader.readDouble("updatedAt"),
    };
}

nlohmann::json UserStylePreset::encode(const UserStylePreset& preset, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.encode("id", preset.id, Uuid::encode);
    writer.writeString("name", preset.name);
    writer.encode("snapshot", preset.snapshot, StylePresetSnapshot::encode);
    writer.writeDouble("createdAt", preset.createdAt);
    writer.writeDouble("updatedAt", preset.updatedAt);
    return object;
}

std::size_t hashValue(const UserStylePreset& preset)
{
    std::size_t seed = hashValue(preset.snapshot);
    hashCombine(seed, preset.id.string());
    hashCombine(seed, preset.name);
    hashCombine(seed, preset.createdAt);
    hashCombine(seed, preset.updatedAt);
    return seed;
}

std::vector<UserStylePreset> UserStylePresetStore::load(const DefaultsReading& defaults)
{
    return decodedList(defaults).value_or(std::vector<UserStylePreset> {});
}

bool UserStylePresetStore::save(const std::vector<UserStylePreset>& presets, UserDefaults& defaults)
{
    auto encode = [&] { return encodeArray(presets, {}, UserStylePreset::encode); };
    return DefaultsJsonRecord::write(defaults, key, encode, storedListDecodes);
}

std::string UserStylePresetStore::formattedDefaultName(std::string_view pattern, long long n)
{
    auto directive = pattern.find('%');
    bool usable = directive != std::string_view::npos && pattern.substr(directive, 2) == "%d"
        && pattern.find('%', directive + 2) == std::string_view::npos;
    if (!usable)
        pattern = defaultNamePattern;
    directive = pattern.find('%');
    return std::string(pattern.substr(0, directive)) + std::to_string(n) + std::string(pattern.substr(directive + 2));
}

std::string UserStylePresetStore::defaultName(const std::vector<UserStylePreset>& existing)
{
    std::string pattern = Localizer::shared().localizedString(defaultNamePattern);
    auto taken = [&](const std::string& name) {
        return std::any_of(existing.begin(), existing.end(), [&](const auto& preset) { return canonicallyEquivalent(preset.name, name); });
    };
    // At most existing.size() + 1 candidates: each taken one is matched by a different preset.
    for (long long n = 1;; ++n) {
        std::string name = formattedDefaultName(pattern, n);
        if (!taken(name))
            return name;
    }
}

}
