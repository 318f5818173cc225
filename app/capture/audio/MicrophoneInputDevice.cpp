#include "app/capture/audio/MicrophoneInputDevice.h"

#include "platform/text/Localizer.h"
#include "platform/text/StandardTextComparison.h"

#include <algorithm>

namespace kestrovane {

MicrophoneInputDevice::SelectionError::SelectionError(Code)
    : Error("MicrophoneInputDevice.SelectionError.0",
          Localizer::shared().localizedString(
              "The selected microphone isn’t available. Reconnect it to continue. To use another input, choose it in Settings > Default audio and start a new recording."))
{
}

std::vector<MicrophoneInputDevice> MicrophoneInputDevice::available(const SourceLister& listSources)
{
    std::vector<MicrophoneInputDevice> devices;
    for (auto& source : listSources())
        devices.push_back({ std::move(source.name), std::move(source.description) });
    StandardTextComparison comparison;
    std::stable_sort(devices.begin(), devices.end(), [&](const MicrophoneInputDevice& left, const MicrophoneInputDevice& right) {
        return comparison.compare(left.name, right.name) < 0;
    });
    return devices;
}

std::optional<std::string> MicrophoneInputDevice::resolve(const std::string& selectedID, const DeviceLister& available)
{
    if (selectedID.empty())
        return std::nullopt;
    auto devices = available();
    if (std::any_of(devices.begin(), devices.end(), [&](const MicrophoneInputDevice& device) { return device.id == selectedID; }))
        return selectedID;
    throw SelectionError();
}

}
