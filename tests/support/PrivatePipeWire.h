#pragma once

#include "platform/fs/FileDescriptor.h"
#include "tests/support/TemporaryDirectory.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <optional>
#include <utility>
#include <vector>

namespace kestrovane::test {

// A PipeWire daemon of the test program's own with WirePlumber as its session manager (without which no
// node links), in a private runtime folder that no other client finds, with a session bus of their own
// that a test's portal may serve on. All stop when the object goes away. Tests skip where it cannot start, unless CI=true.
class PrivatePipeWire {
public:
    PrivatePipeWire();
    ~PrivatePipeWire();
    PrivatePipeWire(const PrivatePipeWire&) = delete;
    PrivatePipeWire& operator=(const PrivatePipeWire&) = delete;

    bool started() const { return m_started; }
    const std::string& failure() const { return m_failure; }
    const std::filesystem::path& runtimeFolder() const { return m_runtime.path(); }
    std::filesystem::path socketPath() const { return m_runtime / "pipewire-0"; }
    const std::string& busAddress() const { return m_busAddress; }
    // The PipeWire daemon's process while it runs.
    pid_t daemonProcess() const { return m_daemon.pid(); }

    // A new connection to the daemon, as a portal's OpenPipeWireRemote hands one out; closed on failure.
    FileDescriptor connect() const;

    // A program of the daemon's private session (its runtime folder, home and bus, with `environment`
    // added), its standard error written to `log` when one is given; ended (SIGTERM, then waited for)
    // with the object.
    class Program {
    public:
        Program() = default;
        explicit Program(pid_t pid) : m_pid(pid) { }
        ~Program() { end(); }
        Program(Program&& other) noexcept : m_pid(std::exchange(other.m_pid, -1)) { }
        Program& operator=(Program&& other) noexcept
        {
            if (this != &other) {
                end();
                m_pid = std::exchange(other.m_pid, -1);
            }
            return *this;
        }
        bool started() const { return m_pid > 0; }
        pid_t pid() const { return m_pid; }
        // Waits for the program to end by itself; its exit status, or −1.
        int waitForExit();
        void end();

    private:
        pid_t m_pid = -1;
    };
    Program spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
        const std::optional<std::filesystem::path>& log = std::nullopt) const;

    TemporaryDirectory m_runtime;
    std::string m_busAddress;
    Program m_bus;
    Program m_daemon;
    Program m_sessionManager;
    bool m_started = false;
    std::string m_failure;
};

}
