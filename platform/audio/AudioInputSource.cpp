#include "platform/audio/AudioInputSource.h"

#include "platform/audio/PulseConnection.h"

#include <memory>

namespace kestrovane {

namespace {

struct Listing {
    std::vector<AudioInputSource> sources;
    bool done = false;
};

void addSource(pa_context*, const pa_source_info* info, int last, void* userData)
{
    auto& listing = *static_cast<Listing*>(userData);
    if (last) {
        listing.done = true;
        return;
    }
    // A monitor records what an output plays; it is no microphone.
    if (!info || info->monitor_of_sink != PA_INVALID_INDEX)
        return;
    listing.sources.push_back({ info->name ? info->name : "", info->description ? info->description : "" });
}

}

std::vector<AudioInputSource> listAudioInputSources()
{
    pulse::MainLoop loop(pa_mainloop_new());
    if (!loop)
        return {};
    pulse::Context context = pulse::newContext(loop);
    if (!context || !pulse::connect(*loop, *context))
        return {};
    Listing listing;
    pa_operation* operation = pa_context_get_source_info_list(context.get(), &addSource, &listing);
    if (!operation)
        return {};
    pulse::finish(*loop, *operation, listing.done);
    if (!listing.done)
        return {};
    return listing.sources;
}

}
