#include "app/model/coding/DefaultsJsonRecord.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/json/CodingError.h"
#include "platform/json/JsonParsing.h"
#include "platform/log/Log.h"
#include "platform/time/Iso8601.h"

#include <nlohmann/json.hpp>

namespace kestrovane::DefaultsJsonRecord {

namespace {

const Log& log()
{
    static const Log instance("Settings");
    return instance;
}

// Keeps the bytes of a stored value that no longer decodes under a side key. False when that fails,
// in which case the stored value must not be replaced either.
bool setAsideUndecodable(UserDefaults& defaults, const std::string& key, const std::function<bool(const DefaultsReading&)>& stillDecodes)
{
    auto stored = defaults.value(key);
    if (!stored || stillDecodes(defaults))
        return true;
    std::string sideKey = key + ".unreadable." + Iso8601::string(Iso8601::now(), Iso8601::Fraction::milliseconds);
    try {
        defaults.set(sideKey, *stored);
    } catch (const std::exception& error) {
        log().error("Could not keep an unreadable stored value aside", { publicField("key", key), publicField("error", error.what()) });
        return false;
    }
    log().notice("Kept an unreadable stored value aside before replacing it", { publicField("key", key), publicField("sideKey", sideKey) });
    return true;
}

}

std::optional<nlohmann::json> read(const DefaultsReading& defaults, std::string_view key)
{
    auto data = defaults.dataValue(key);
    if (!data)
        return std::nullopt;
    try {
        return parseJson(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    } catch (const CodingError&) {
        return std::nullopt;
    }
}

bool write(UserDefaults& defaults, const std::string& key, const std::function<nlohmann::json()>& encode,
    const std::function<bool(const DefaultsReading&)>& stillDecodes)
{
    std::string text;
    try {
        text = encode().dump();
    } catch (const std::exception& error) {
        log().error("Could not encode a settings record", { publicField("key", key), publicField("error", error.what()) });
        return false;
    }
    if (!setAsideUndecodable(defaults, key, stillDecodes))
        return false;
    try {
        defaults.set(key, DefaultsData(text.begin(), text.end()));
    } catch (const std::exception& error) {
        log().error("Could not store a settings record", { publicField("key", key), publicField("error", error.what()) });
        return false;
    }
    return true;
}

bool remove(UserDefaults& defaults, const std::string& key, const std::function<bool(const DefaultsReading&)>& stillDecodes)
{
    if (!setAsideUndecodable(defaults, key, stillDecodes))
        return false;
    try {
        defaults.remove(key);
    } catch (const std::exception& error) {
        log().error("Could not remove a settings record", { publicField("key", key), publicField("error", error.what()) });
        return false;
    }
    return true;
}

}
