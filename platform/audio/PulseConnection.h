#pragma once

#include <pulse/pulseaudio.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane::pulse {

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

using MainLoop = std::unique_ptr<pa_mainloop, MainLoopFreer>;
using Context = std::unique_ptr<pa_context, ContextReleaser>;

// A context of our client on a new loop; null when the library cannot make one.
inline Context newContext(const MainLoop& loop)
{
    return Context(pa_context_new(pa_mainloop_get_api(loop.get()), "Kestrovane"));
}

// Runs the loop until the context is ready or cannot become so. Never starts a server of its own.
inline bool connect(pa_mainloop& loop, pa_context& context)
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

// Runs the loop until the operation's callback sets `done` or the operation ends otherwise, then lets
// go of the operation.
inline void finish(pa_mainloop& loop, pa_operation& operation, const bool& done)
{
    while (!done && pa_operation_get_state(&operation) == PA_OPERATION_RUNNING) {
        if (pa_mainloop_iterate(&loop, 1, nullptr) < 0)
            break;
    }
    pa_operation_unref(&operation);
}

// Every source the server has, each read through `read` (which may leave one out by returning no value),
// over a connection of its own; empty when no server answers or the listing does not run to its end.
template<typename Source>
std::vector<Source> listSources(std::function<std::optional<Source>(const pa_source_info&)> read)
{
    struct Listing {
        std::function<std::optional<Source>(const pa_source_info&)> read;
        std::vector<Source> sources;
        bool done = false;
    } listing { std::move(read) };
    MainLoop loop(pa_mainloop_new());
    if (!loop)
        return {};
    Context context = newContext(loop);
    if (!context || !connect(*loop, *context))
        return {};
    const auto add = [](pa_context*, const pa_source_info* info, int last, void* userData) {
        auto& into = *static_cast<Listing*>(userData);
        if (last) {
            into.done = true;
            return;
        }
        if (!info)
            return;
        if (auto source = into.read(*info))
            into.sources.push_back(std::move(*source));
    };
    pa_operation* operation = pa_context_get_source_info_list(context.get(), add, &listing);
    if (!operation)
        return {};
    finish(*loop, *operation, listing.done);
    return listing.done ? std::move(listing.sources) : std::vector<Source> {};
}

}
