#include "tests/support/PrivatePipeWire.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateBusConfiguration.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kestrovane::test {

namespace {

// How long the daemon may take to put up its socket on a loaded machine.
constexpr auto startPatience = std::chrono::seconds(20);

}

PrivatePipeWire::PrivatePipeWire()
    : m_runtime(shortPrivateFixtureBase())
{
    ::chmod(m_runtime.path().c_str(), 0700);
    // WirePlumber leaves without a session bus; this one is the daemons' own, and the tests' portal's.
    m_busAddress = "unix:path=" + (m_runtime / "bus").string();
    writePrivateBusConfiguration(m_runtime / "bus.conf", m_busAddress);
    m_bus = spawn({ "dbus-daemon", "--config-file=" + (m_runtime / "bus.conf").string(), "--nofork", "--nopidfile" });
    const auto busUntil = std::chrono::steady_clock::now() + startPatience;
    while (m_bus.started() && !std::filesystem::exists(m_runtime / "bus") && std::chrono::steady_clock::now() < busUntil)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!m_bus.started() || !std::filesystem::exists(m_runtime / "bus")) {
        m_failure = "dbus-daemon could not be started";
        return;
    }
    m_daemon = spawn({ "pipewire" });
    if (!m_daemon.started()) {
        m_failure = "pipewire could not be started";
        return;
    }
    // The socket is there once the daemon serves: clients may connect, and the session manager finds it.
    const auto until = std::chrono::steady_clock::now() + startPatience;
    while (!connect() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!connect()) {
        m_failure = "pipewire did not open its socket";
        return;
    }
    m_sessionManager = spawn({ "wireplumber" });
    if (!m_sessionManager.started()) {
        m_failure = "wireplumber could not be started";
        return;
    }
    m_started = true;
}

PrivatePipeWire::~PrivatePipeWire()
{
    m_sessionManager.end();
    m_daemon.end();
    m_bus.end();
}

PrivatePipeWire::Program PrivatePipeWire::spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extra,
    const std::optional<std::filesystem::path>& log) const
{
    // Nothing of the user's session: its runtime folder, its home, its buses and its other servers.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view variable = *entry;
        if (!variable.starts_with("HOME=") && !variable.starts_with("XDG_") && !variable.starts_with("PIPEWIRE_")
            && !variable.starts_with("DBUS_") && !variable.starts_with("DISPLAY=") && !variable.starts_with("WAYLAND_DISPLAY="))
            environment.emplace_back(variable);
    }
    const std::string runtime = m_runtime.path().string();
    environment.push_back("HOME=" + runtime);
    environment.push_back("XDG_RUNTIME_DIR=" + runtime);
    environment.push_back("XDG_CONFIG_HOME=" + runtime + "/config");
    environment.push_back("XDG_STATE_HOME=" + runtime + "/state");
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_busAddress);
    environment.insert(environment.end(), extra.begin(), extra.end());
    // Forked to die with the test program: a daemon left by a crashed or timed-out one would outlive it.
    return Program(spawnDaemon(arguments, environment, {}, log ? log->string() : std::string()));
}

int PrivatePipeWire::Program::waitForExit()
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    const bool ended = ::waitpid(m_pid, &status, 0) == m_pid;
    m_pid = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PrivatePipeWire::Program::end()
{
    endChild(std::exchange(m_pid, -1));
}

FileDescriptor PrivatePipeWire::connect() const
{
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath().string();
    if (!socket || path.size() >= sizeof address.sun_path)
        return {};
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    return socket;
}

}
