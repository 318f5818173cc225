#include "platform/audio/AudioInputAccessProbe.h"

#include "platform/audio/PulseConnection.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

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

// What the client library reads when it connects to learn which server to reach and with what
// credentials: a kept connection answers only while these still name what they named then.
constexpr std::array clientSettingNames { "PULSE_SERVER", "PULSE_COOKIE", "PULSE_CLIENTCONFIG", "PULSE_RUNTIME_PATH", "XDG_RUNTIME_DIR",
    "XDG_CONFIG_HOME", "HOME" };
using ClientSettings = std::array<std::optional<std::string>, clientSettingNames.size()>;

ClientSettings currentClientSettings()
{
    ClientSettings settings;
    for (std::size_t index = 0; index < clientSettingNames.size(); ++index) {
        if (const char* value = std::getenv(clientSettingNames[index]))
            settings[index] = value;
    }
    return settings;
}

}

// Its loop runs only within a call: between calls nothing is asked, so the server sends nothing but,
// when it goes, the end of the connection, which the next call reads.
struct AudioInputAccessProbe::Connection {
    ClientSettings settings;
    pulse::MainLoop loop;
    pulse::Context context;

    bool isReady() const { return pa_context_get_state(context.get()) == PA_CONTEXT_READY; }

    DeviceAccess askDefaultSource()
    {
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
};

AudioInputAccessProbe::AudioInputAccessProbe() = default;

AudioInputAccessProbe::~AudioInputAccessProbe() = default;

DeviceAccess AudioInputAccessProbe::access()
{
    std::lock_guard guard(m_lock);
    ClientSettings settings = currentClientSettings();
    if (m_connection && m_connection->settings == settings) {
        const DeviceAccess answer = m_connection->askDefaultSource();
        if (m_connection->isReady())
            return answer;
        // Closed by the server since the last call: what a new connection finds is the answer now.
    }
    m_connection.reset();
    auto connection = std::make_unique<Connection>(Connection { std::move(settings), pulse::MainLoop(pa_mainloop_new()), nullptr });
    if (!connection->loop)
        return DeviceAccess::unavailable;
    connection->context = pulse::newContext(connection->loop);
    if (!connection->context)
        return DeviceAccess::unavailable;
    if (!pulse::connect(*connection->loop, *connection->context))
        return refusalOr(*connection->context, DeviceAccess::unavailable);
    const DeviceAccess answer = connection->askDefaultSource();
    if (connection->isReady())
        m_connection = std::move(connection);
    return answer;
}

}
