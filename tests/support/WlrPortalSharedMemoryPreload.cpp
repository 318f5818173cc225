// Preloaded by the Wayland journeys into xdg-desktop-portal-wlr, and into nothing else, so that the real
// portal casts a compositor that renders without a GPU. Version 0.7.0 of the backend refuses such a cast
// ("unable to receive a valid format from wlr_screencopy"): from its portal version 3 on it wants a GPU
// buffer format besides the shared-memory one, and checks for it right after a Wayland roundtrip. Here the
// version field of its ScreenCast state (see WlrPortalStateLayout.h) reads 2 from the return of each
// roundtrip until the same thread next polls, creates a PipeWire stream or makes a roundtrip: the check
// takes the shared-memory path, while the D-Bus "version" property, read while the backend serves its bus
// after a poll, still reads 4. Where the state is not laid out as in that release, nothing is changed and
// the backend's log says so.
#include "tests/support/WlrPortalStateLayout.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

struct sd_bus;
struct sd_bus_slot;
struct sd_bus_vtable;
struct wl_display;
struct pollfd;
struct pw_core;
struct pw_properties;
struct pw_stream;

namespace {

using kestrovane::test::WlrPortalStateLayout;

// The ScreenCast state, once it was seen and matched.
std::atomic<void*> screenCastState = nullptr;
// Whether this thread's last roundtrip lowered the version, which it then puts back.
thread_local bool lowered = false;

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void putVersionBack()
{
    if (!lowered)
        return;
    lowered = false;
    if (void* state = screenCastState.load()) {
        auto* version = WlrPortalStateLayout::versionField(state);
        if (*version == WlrPortalStateLayout::sharedMemoryVersion)
            *version = WlrPortalStateLayout::version;
    }
}

void lowerVersion()
{
    if (void* state = screenCastState.load()) {
        auto* version = WlrPortalStateLayout::versionField(state);
        if (*version == WlrPortalStateLayout::version) {
            *version = WlrPortalStateLayout::sharedMemoryVersion;
            lowered = true;
        }
    }
}

}

extern "C" {

int sd_bus_add_object_vtable(sd_bus* bus, sd_bus_slot** slot, const char* path, const char* interface, const sd_bus_vtable* vtable, void* userdata)
{
    using Add = int (*)(sd_bus*, sd_bus_slot**, const char*, const char*, const sd_bus_vtable*, void*);
    static const auto add = next<Add>("sd_bus_add_object_vtable");
    if (interface && std::strcmp(interface, WlrPortalStateLayout::screenCastInterface) == 0 && userdata) {
        const auto fields = WlrPortalStateLayout::read(userdata);
        if (WlrPortalStateLayout::matches(userdata)) {
            screenCastState.store(userdata);
            std::fprintf(stderr, "%s\n", WlrPortalStateLayout::armedNotice);
        } else {
            std::fprintf(stderr, "%s (it reads %u, %u, %u)\n", WlrPortalStateLayout::unknownLayoutNotice, fields.sourceTypes, fields.cursorModes,
                fields.version);
        }
    }
    return add ? add(bus, slot, path, interface, vtable, userdata) : -38; // -ENOSYS
}

int wl_display_roundtrip(wl_display* display)
{
    using Roundtrip = int (*)(wl_display*);
    static const auto roundtrip = next<Roundtrip>("wl_display_roundtrip");
    putVersionBack();
    const int result = roundtrip ? roundtrip(display) : -1;
    lowerVersion();
    return result;
}

int poll(pollfd* descriptors, unsigned long count, int timeout)
{
    using Poll = int (*)(pollfd*, unsigned long, int);
    static const auto real = next<Poll>("poll");
    putVersionBack();
    return real ? real(descriptors, count, timeout) : -1;
}

pw_stream* pw_stream_new(pw_core* core, const char* name, pw_properties* properties)
{
    using New = pw_stream* (*)(pw_core*, const char*, pw_properties*);
    static const auto create = next<New>("pw_stream_new");
    putVersionBack();
    return create ? create(core, name, properties) : nullptr;
}

}
