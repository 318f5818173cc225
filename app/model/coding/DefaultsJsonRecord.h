#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

class DefaultsReading;
class UserDefaults;

// A settings record kept in a defaults suite as one data value of compact UTF-8 JSON.
namespace DefaultsJsonRecord {

// The parsed JSON under the key; none when the key is missing, holds no data, or the data is not JSON.
std::optional<nlohmann::json> read(const DefaultsReading&, std::string_view key);

// Stores what `encode` gives under the key and reports whether it was stored. Before a stored value
// that `stillDecodes` refuses is replaced, its bytes are kept under "<key>.unreadable.<UTC time>" (and
// the move is logged), so a record written by a newer version is never lost to a save. A failure to
// encode (a CodingError, such as a non-finite number) or to store leaves the value as it was and is
// logged.
bool write(UserDefaults&, const std::string& key, const std::function<nlohmann::json()>& encode,
    const std::function<bool(const DefaultsReading&)>& stillDecodes);

// Removes the key, keeping an undecodable stored value aside first as `write` does.
bool remove(UserDefaults&, const std::string& key, const std::function<bool(const DefaultsReading&)>& stillDecodes);

}

}
