#include "platform/audio/VideoNodeSoundSource.h"

#include "platform/audio/PulseConnection.h"

#include <systemd/sd-device.h>

#include <filesystem>
#include <system_error>

namespace kestrovane::VideoNodeSoundSource {

namespace videoNodeSoundSource {

std::optional<std::string> propertyOf(const pa_proplist* properties, const char* key)
{
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<SoundSourceFacts> sourceFacts(const pa_source_info& info)
{
    auto busPath = propertyOf(info.proplist, "device.bus_path");
    if (!busPath)
        busPath = propertyOf(info.proplist, "device.bus-path");
    return SoundSourceFacts { info.name ? info.name : "", info.monitor_of_sink != PA_INVALID_INDEX, propertyOf(info.proplist, "alsa.card"), busPath };
}

std::optional<std::string> idPathOfCard(const std::filesystem::path& card)
{
    sd_device* device = nullptr;
    if (sd_device_new_from_syspath(&device, card.c_str()) < 0)
        return std::nullopt;
    const char* value = nullptr;
    std::optional<std::string> idPath;
    if (sd_device_get_property_value(device, "ID_PATH", &value) >= 0 && value)
        idPath = value;
    sd_device_unref(device);
    return idPath;
}

}

using namespace videoNodeSoundSource;

std::optional<VideoNodeSoundCard> soundCardOfVideoNode(const std::string& sysfsPath)
{
    std::error_code error;
    // node → video4linux folder → USB interface → USB device.
    std::filesystem::path device = std::filesystem::canonical(sysfsPath, error);
    if (error)
        return std::nullopt;
    device = device.parent_path().parent_path().parent_path();
    if (!std::filesystem::exists(device / "idVendor", error))
        return std::nullopt;
    for (const auto& interface : std::filesystem::directory_iterator(device, error)) {
        std::error_code soundError;
        for (const auto& entry : std::filesystem::directory_iterator(interface.path() / "sound", soundError)) {
            std::string name = entry.path().filename().string();
            if (name.rfind("card", 0) == 0 && name.size() > 4 && name.find_first_not_of("0123456789", 4) == std::string::npos)
                return VideoNodeSoundCard { name.substr(4), idPathOfCard(entry.path()) };
        }
    }
    return std::nullopt;
}

std::optional<std::string> pairedSource(const std::vector<SoundSourceFacts>& sources, const VideoNodeSoundCard& card)
{
    for (const auto& source : sources) {
        if (!source.isMonitor && source.alsaCard == card.alsaCard)
            return source.name;
    }
    for (const auto& source : sources) {
        if (!source.isMonitor && card.idPath && source.busPath == card.idPath)
            return source.name;
    }
    return std::nullopt;
}

std::vector<SoundSourceFacts> listSources()
{
    return pulse::listSources<SoundSourceFacts>(&sourceFacts);
}

}
