#include "platform/audio/AudioInputSource.h"

#include "platform/audio/PulseConnection.h"

#include <memory>

namespace kestrovane {

namespace {

// A monitor records what an output plays; it is no microphone.
std::optional<AudioInputSource> microphone(const pa_source_info& info)
{
    if (info.monitor_of_sink != PA_INVALID_INDEX)
        return std::nullopt;
    return AudioInputSource { info.name ? info.name : "", info.description ? info.description : "" };
}

}

std::vector<AudioInputSource> listAudioInputSources()
{
    return pulse::listSources<AudioInputSource>(&microphone);
}

}
