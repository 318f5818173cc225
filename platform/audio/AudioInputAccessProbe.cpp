#include "platform/audio/AudioInputAccessProbe.h"

#include "platform/audio/PulseConnection.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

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
    SourceLookup lookup;
    pa_operation* operation = nullptr;

    bool isReady() const { return pa_context_get_state(context.get()) == PA_CONTEXT_READY; }

    // "@DEFAULT_SOURCE@" is the server's name for whatever source it records from by default. One
    // turn of the loop that does not wait writes the question out.
    void sendDefaultSourceQuestion()
    {
        lookup = {};
        operation = pa_context_get_source_info_by_name(context.get(), "@DEFAULT_SOURCE@", &noteSource, &lookup);
        if (operation)
            pa_mainloop_iterate(loop.get(), 0, nullptr);
    }

    DeviceAccess receiveDefaultSourceAnswer()
    {
        if (!operation)
            return refusalOr(*context, DeviceAccess::unavailable);
        pulse::finish(*loop, *std::exchange(operation, nullptr), lookup.done);
        if (lookup.found)
            return DeviceAccess::granted;
        return refusalOr(*context, DeviceAccess::unavailable);
    }

    DeviceAccess askDefaultSource()
    {
        sendDefaultSourceQuestion();
        return receiveDefaultSourceAnswer();
    }
};

AudioInputAccessProbe::AudioInputAccessProbe() = default;

AudioInputAccessProbe::~AudioInputAccessProbe() = default;

AudioInputAccessProbe::Question::Question(AudioInputAccessProbe& probe)
    : m_probe(&probe)
    , m_guard(probe.m_lock)
{
    auto& connection = probe.m_connection;
    if (connection && connection->settings != currentClientSettings())
        connection.reset();
    if (!connection)
        return;
    connection->sendDefaultSourceQuestion();
    m_pending = true;
}

AudioInputAccessProbe::Question::Question(Question&& other) noexcept
    : m_probe(other.m_probe)
    , m_guard(std::move(other.m_guard))
    , m_pending(std::exchange(other.m_pending, false))
{
}

AudioInputAccessProbe::Question::~Question()
{
    if (m_pending)
        m_probe->m_connection->receiveDefaultSourceAnswer();
}

DeviceAccess AudioInputAccessProbe::Question::answer()
{
    // Once answered, the probe is free again.
    const auto guard = std::move(m_guard);
    if (std::exchange(m_pending, false)) {
        const DeviceAccess answer = m_probe->m_connection->receiveDefaultSourceAnswer();
        if (m_probe->m_connection->isReady())
            return answer;
        // Closed by the server since the last call: what a new connection finds is the answer now.
    }
    return m_probe->answerOnNewConnection();
}

AudioInputAccessProbe::Question AudioInputAccessProbe::ask()
{
    return Question(*this);
}

DeviceAccess AudioInputAccessProbe::access()
{
    return ask().answer();
}

DeviceAccess AudioInputAccessProbe::answerOnNewConnection()
{
    m_connection.reset();
    auto connection = std::make_unique<Connection>(Connection { currentClientSettings(), pulse::MainLoop(pa_mainloop_new()), nullptr, {}, nullptr });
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
