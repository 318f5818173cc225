#pragma once

#include "app/model/presets/StylePresetSnapshot.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace kestrovane {

class DefaultsReading;
class UserDefaults;

// A style the user saved under a name.
struct UserStylePreset {
    Uuid id;
    std::string name;
    StylePresetSnapshot snapshot;
    // Seconds since 2001-01-01 00:00:00 UTC, fraction kept.
    double createdAt = 0;
    double updatedAt = 0;

    // The current time in the unit of the two dates.
    static double secondsSinceReferenceDateNow();

    // Every key is required; the id is written in upper case and read in either case.
    static UserStylePreset decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const UserStylePreset&, const CodingPath& = {});

    bool operator==(const UserStylePreset&) const = default;
};

std::size_t hashValue(const UserStylePreset&);

// The saved presets, kept in list order under "UserStylePresets.v1" as compact JSON data.
namespace UserStylePresetStore {

inline constexpr const char* key = "UserStylePresets.v1";

// The stored list; empty when nothing is stored or the stored list does not decode in full.
std::vector<UserStylePreset> load(const DefaultsReading&);

// Replaces the stored list and reports whether it was stored. A stored list that did not decode is kept
// aside first, so presets written by a newer version survive; on failure the stored value stays.
bool save(const std::vector<UserStylePreset>&, UserDefaults&);

// The first "Style n" (n = 1, 2, …, in the current locale) that no existing preset is named.
std::string defaultName(const std::vector<UserStylePreset>& existing);

// "Style %d" formatted with n through a translated pattern, which is used only when it holds exactly
// one "%d" and no other directive; otherwise the English pattern is.
std::string formattedDefaultName(std::string_view pattern, long long n);

}

}
