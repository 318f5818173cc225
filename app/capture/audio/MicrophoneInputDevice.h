#pragma once

#include "platform/audio/AudioInputSource.h"
#include "platform/error/Error.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// An audio input the user can pick for recordings.
struct MicrophoneInputDevice {
    // The sound server's name for the input, stored under "recording.microphone.deviceUniqueID".
    std::string id;
    std::string name;

    bool operator==(const MicrophoneInputDevice&) const = default;

    class SelectionError : public Error {
    public:
        enum class Code { unavailable };
        explicit SelectionError(Code = Code::unavailable);
    };

    using SourceLister = std::function<std::vector<AudioInputSource>()>;

    // The inputs in the order people expect, by name with numbers in numeric order; inputs of equal
    // names keep the server's order. Empty when there is no sound server.
    static std::vector<MicrophoneInputDevice> available(const SourceLister& = listAudioInputSources);

    using DeviceLister = std::function<std::vector<MicrophoneInputDevice>()>;

    // The input to record from: none for an empty selection (the system's default input; nothing is
    // listed then), the selection when a listed input has that id. Throws SelectionError otherwise.
    static std::optional<std::string> resolve(const std::string& selectedID, const DeviceLister& available = [] { return MicrophoneInputDevice::available(); });
};

}
