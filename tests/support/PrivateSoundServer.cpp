#include "tests/support/PrivateSoundServer.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/ExecArguments.h"

#include <pulse/error.h>
#include <pulse/sample.h>
#include <pulse/simple.h>

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <numbers>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace kestrovane::test {

namespace {

// A playback stream's buffer that holds `microseconds` ahead of what is heard; the server's own choice
// for the rest.
pa_buffer_attr playbackBuffer(const pa_sample_spec& spec, pa_usec_t microseconds)
{
    pa_buffer_attr buffer {};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(microseconds, &spec));
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    return buffer;
}

}

PrivateSoundServer::PrivateSoundServer()
{
    ::chmod(m_runtime.path().c_str(), 0700);
    const std::string socket = (m_runtime / "native").string();
    // In the foreground, as a child that dies with the test program: a daemonized server outlived a
    // program ended by its time-out.
    m_server = spawnDaemon({ "pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                               "--disable-shm=yes", "--log-target=stderr", "--log-level=error",
                               "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                               "-L", std::string("module-null-sink sink_name=") + sinkName,
                               "-L", std::string("module-null-source source_name=") + sourceName + " description=\"" + sourceDescription + "\"",
                               "-L", std::string("module-null-sink sink_name=") + microphoneFeedSinkName,
                               "-L", std::string("module-remap-source source_name=") + playedMicrophoneName + " master=" + microphoneFeedSinkName + ".monitor"
                                   + " source_properties='device.description=\"" + playedMicrophoneDescription + "\"'" },
        serverEnvironment());
    const std::string server = "unix:" + socket;
    if (!awaitServing(server)) {
        m_failure = "pulseaudio did not start";
        endChild(std::exchange(m_server, -1));
        return;
    }
    // The first output and the null input stay the defaults, whatever the server would pick.
    if (runServerCommand({ "pactl", "-s", server, "set-default-sink", sinkName }) != 0
        || runServerCommand({ "pactl", "-s", server, "set-default-source", sourceName }) != 0) {
        m_failure = "the sound server's defaults could not be set";
        endChild(std::exchange(m_server, -1));
        return;
    }
    m_started = true;
    m_socket = server;
    m_environment.set("PULSE_SERVER", server);
}

// Until the server answers on its socket, while it runs, for as long as a loaded machine may need.
bool PrivateSoundServer::awaitServing(const std::string& server)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_server > 0 && std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(m_server, &status, WNOHANG) == m_server) {
            m_server = -1;
            return false;
        }
        if (std::filesystem::exists(m_runtime / "native") && runServerCommand({ "pactl", "-s", server, "info" }, m_runtime / "info.out") == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

PrivateSoundServer::~PrivateSoundServer()
{
    stop();
}

std::optional<std::uint32_t> PrivateSoundServer::loadModule(const std::string& name, const std::vector<std::string>& arguments)
{
    if (!m_started)
        return std::nullopt;
    std::vector<std::string> command { "pactl", "-s", m_socket, "load-module", name };
    command.insert(command.end(), arguments.begin(), arguments.end());
    const std::filesystem::path output = m_runtime.path() / "load-module.out";
    if (runServerCommand(command, output) != 0)
        return std::nullopt;
    std::ifstream answer(output);
    std::uint32_t index = 0;
    if (!(answer >> index))
        return std::nullopt;
    return index;
}

bool PrivateSoundServer::unloadModule(std::uint32_t index)
{
    return m_started && runServerCommand({ "pactl", "-s", m_socket, "unload-module", std::to_string(index) }) == 0;
}

bool PrivateSoundServer::unloadModules(const std::string& name)
{
    return m_started && runServerCommand({ "pactl", "-s", m_socket, "unload-module", name }) == 0;
}

bool PrivateSoundServer::setDefaultSource(const std::string& name)
{
    return m_started && runServerCommand({ "pactl", "-s", m_socket, "set-default-source", name }) == 0;
}

std::optional<std::string> PrivateSoundServer::openRefusingListener()
{
    // A port the system hands out is free the moment it is let go; the server takes it at once.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return std::nullopt;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(probe);
    if (!bound)
        return std::nullopt;
    const std::string port = std::to_string(ntohs(address.sin_port));
    // 192.0.2.1 is a documentation address: no client here comes from it, and the listener takes
    // neither cookies nor anonymous clients.
    if (!loadModule("module-native-protocol-tcp", { "port=" + port, "listen=127.0.0.1", "auth-ip-acl=192.0.2.1", "auth-cookie-enabled=0", "auth-anonymous=0" }))
        return std::nullopt;
    return "tcp:127.0.0.1:" + port;
}

bool PrivateSoundServer::suspendOutput(bool suspended)
{
    return m_started && runServerCommand({ "pactl", "-s", m_socket, "suspend-sink", sinkName, suspended ? "1" : "0" }) == 0;
}

void PrivateSoundServer::stop()
{
    if (!m_started)
        return;
    m_started = false;
    // Waited for, so that it neither outlives the test program nor writes into the runtime folder
    // while that is being removed.
    endChild(std::exchange(m_server, -1));
}

// Runs a client of the server with its runtime folder as home, so it finds (and writes) nothing of the
// user's; the exit status, or −1 when it cannot run.
std::vector<std::string> PrivateSoundServer::serverEnvironment() const
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view variable = *entry;
        if (!variable.starts_with("HOME=") && !variable.starts_with("XDG_RUNTIME_DIR=") && !variable.starts_with("PULSE_"))
            environment.emplace_back(variable);
    }
    environment.push_back("HOME=" + m_runtime.path().string());
    environment.push_back("XDG_RUNTIME_DIR=" + m_runtime.path().string());
    return environment;
}

int PrivateSoundServer::runServerCommand(const std::vector<std::string>& arguments, const std::filesystem::path& output)
{
    const auto environment = serverEnvironment();
    const auto argv = execArguments(arguments);
    const auto envp = execArguments(environment);
    pid_t child = 0;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (!output.empty())
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool PrivateSoundServer::play(const std::string& sink, const std::vector<float>& frames, int sampleRate, int channelCount) const
{
    const pa_sample_spec spec { PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(sampleRate), static_cast<std::uint8_t>(channelCount) };
    // A short playback buffer keeps the output from rendering far ahead of the clock, so that what
    // its monitor hears is stamped near the moment it was played.
    const pa_buffer_attr buffer = playbackBuffer(spec, 50'000);
    int error = 0;
    pa_simple* stream = pa_simple_new(m_socket.c_str(), "Kestrovane tests", PA_STREAM_PLAYBACK, sink.c_str(), "tone", &spec, nullptr, &buffer, &error);
    if (!stream)
        return false;
    const bool played = pa_simple_write(stream, frames.data(), frames.size() * sizeof(float), &error) == 0 && pa_simple_drain(stream, &error) == 0;
    pa_simple_free(stream);
    return played;
}

PrivateSoundServer::OutputRecording::OutputRecording(const PrivateSoundServer& server)
{
    const pa_sample_spec spec { PA_SAMPLE_FLOAT32NE, 48000, 2 };
    // Short fragments, so that a stop is not held up by a long read.
    pa_buffer_attr buffer {};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(10'000, &spec));
    int error = 0;
    pa_simple* stream = pa_simple_new(server.m_socket.c_str(), "Kestrovane tests", PA_STREAM_RECORD, (std::string(sinkName) + ".monitor").c_str(), "monitor",
        &spec, nullptr, &buffer, &error);
    if (!stream)
        return;
    m_started = true;
    m_thread = std::thread([this, stream] {
        std::vector<float> chunk(480 * 2);
        int readError = 0;
        while (!m_stopping && pa_simple_read(stream, chunk.data(), chunk.size() * sizeof(float), &readError) == 0) {
            std::lock_guard guard(m_lock);
            m_samples.insert(m_samples.end(), chunk.begin(), chunk.end());
        }
        pa_simple_free(stream);
    });
}

PrivateSoundServer::OutputRecording::~OutputRecording()
{
    stop();
}

std::vector<float> PrivateSoundServer::OutputRecording::stop()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard guard(m_lock);
    return m_samples;
}

PrivateSoundServer::ContinuousTone::ContinuousTone(const PrivateSoundServer& server)
{
    constexpr int rate = 48000;
    const pa_sample_spec spec { PA_SAMPLE_FLOAT32NE, rate, 2 };
    const pa_buffer_attr buffer = playbackBuffer(spec, 500'000);
    // A tenth of a second of the tone, a whole number of its periods, written again and again.
    std::vector<float> frames(rate / 10 * 2);
    for (std::size_t index = 0; index < frames.size(); index += 2)
        frames[index] = frames[index + 1] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(index / 2) / rate));
    int error = 0;
    pa_simple* stream = pa_simple_new(server.m_socket.c_str(), "Kestrovane tests", PA_STREAM_PLAYBACK, sinkName, "continuous tone", &spec, nullptr, &buffer, &error);
    if (!stream)
        return;
    // The stream plays only once its buffer is full: until then the output renders silence, which a
    // recording started at once would hear. More than the buffer holds is written before the object is
    // in use, so that the tone is being heard by then, however late its thread would have run.
    for (int written = 0; written < 5; ++written) {
        if (pa_simple_write(stream, frames.data(), frames.size() * sizeof(float), &error) != 0) {
            pa_simple_free(stream);
            return;
        }
    }
    m_started = true;
    m_thread = std::thread([this, stream, frames = std::move(frames)] {
        int writeError = 0;
        while (!m_stopping && pa_simple_write(stream, frames.data(), frames.size() * sizeof(float), &writeError) == 0) { }
        pa_simple_free(stream);
    });
}

PrivateSoundServer::ContinuousTone::~ContinuousTone()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool runningInCI()
{
    const char* value = std::getenv("CI");
    return value && std::string_view(value) == "true";
}

}
