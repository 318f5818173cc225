#include "platform/audio/AudioInputSource.h"

#include <pulse/pulseaudio.h>

#include <memory>

namespace kestrovane {

namespace {

constexpr const char* clientName = "Kestrovane";

struct MainLoopFreer {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextReleaser {
    void operator()(pa_context* context) const
    {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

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

// Runs the loop until the context is ready or cannot become so.
bool connect(pa_mainloop& loop, pa_context& context)
{
    if (pa_context_connect(&context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    while (true) {
        pa_context_state_t state = pa_context_get_state(&context);
        if (state == PA_CONTEXT_READY)
            return true;
        if (!PA_CONTEXT_IS_GOOD(state))
            return false;
        if (pa_mainloop_iterate(&loop, 1, nullptr) < 0)
            return false;
    }
}

}

std::vector<AudioInputSource> listAudioInputSources()
{
    std::unique_ptr<pa_mainloop, MainLoopFreer> loop(pa_mainloop_new());
    if (!loop)
        return {};
    std::unique_ptr<pa_context, ContextReleaser> context(pa_context_new(pa_mainloop_get_api(loop.get()), clientName));
    if (!context || !connect(*loop, *context))
        return {};
    Listing listing;
    pa_operation* operation = pa_context_get_source_info_list(context.get(), &addSource, &listing);
    if (!operation)
        return {};
    while (!listing.done && pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        if (pa_mainloop_iterate(loop.get(), 1, nullptr) < 0)
            break;
    }
    pa_operation_unref(operation);
    if (!listing.done)
        return {};
    return listing.sources;
}

}
