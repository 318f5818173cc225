#include "platform/audio/DeviceAccess.h"

#include "platform/audio/PulseConnection.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace kestrovane {

namespace {

struct SourceLookup {
    bool done = false;
    bool found = false;
};

void noteSource(pa_context*, const pa_source_info* info, int last, void* userData)
{
    auto& lookup = *static_cast<SourceLookup*>(userData);
    if (last) {
        lookup.done = true;
        return;
    }
    lookup.found = lookup.found || info;
}

DeviceAccess refusalOr(pa_context& context, DeviceAccess otherwise)
{
    return pa_context_errno(&context) == PA_ERR_ACCESS ? DeviceAccess::denied : otherwise;
}

}

DeviceAccess probeAudioInputAccess()
{
    pulse::MainLoop loop(pa_mainloop_new());
    if (!loop)
        return DeviceAccess::unavailable;
    pulse::Context context = pulse::newContext(loop);
    if (!context)
        return DeviceAccess::unavailable;
    if (!pulse::connect(*loop, *context))
        return refusalOr(*context, DeviceAccess::unavailable);
    // "@DEFAULT_SOURCE@" is the server's name for whatever source it records from by default.
    SourceLookup lookup;
    pa_operation* operation = pa_context_get_source_info_by_name(context.get(), "@DEFAULT_SOURCE@", &noteSource, &lookup);
    if (!operation)
        return refusalOr(*context, DeviceAccess::unavailable);
    pulse::finish(*loop, *operation, lookup.done);
    if (lookup.found)
        return DeviceAccess::granted;
    return refusalOr(*context, DeviceAccess::unavailable);
}

DeviceAccess probeCameraAccess(const std::filesystem::path& deviceFolder)
{
    std::error_code error;
    bool sawNode = false;
    for (const auto& entry : std::filesystem::directory_iterator(deviceFolder, error)) {
        if (!entry.path().filename().string().starts_with("video"))
            continue;
        sawNode = true;
        const int descriptor = ::open(entry.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (descriptor >= 0) {
            ::close(descriptor);
            return DeviceAccess::granted;
        }
        // A busy or vanished device says nothing about permission.
        if (errno != EACCES && errno != EPERM)
            return DeviceAccess::granted;
    }
    return sawNode ? DeviceAccess::denied : DeviceAccess::granted;
}

}
