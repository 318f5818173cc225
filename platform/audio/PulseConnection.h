#pragma once

#include <pulse/pulseaudio.h>

#include <memory>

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

}
