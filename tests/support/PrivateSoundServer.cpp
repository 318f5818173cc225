#include "tests/support/PrivateSoundServer.h"

#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kestrovane::test {

PrivateSoundServer::PrivateSoundServer()
{
    ::chmod(m_runtime.path().c_str(), 0700);
    std::string socket = (m_runtime / "native").string();
    // Daemonized, the server returns only once it is ready (or has failed), so nothing needs to wait.
    int status = runServerCommand({ "pulseaudio", "--daemonize=yes", "-n", "--exit-idle-time=-1", "--use-pid-file=yes",
        "--disable-shm=yes", "--log-target=stderr", "--log-level=error",
        "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket,
        "-L", std::string("module-null-sink sink_name=") + sinkName,
        "-L", std::string("module-null-source source_name=") + sourceName + " description=\"" + sourceDescription + "\"" });
    if (status != 0) {
        m_failure = "pulseaudio did not start (status " + std::to_string(status) + ")";
        return;
    }
    m_started = true;
    m_environment.set("PULSE_SERVER", "unix:" + socket);
}

PrivateSoundServer::~PrivateSoundServer()
{
    if (!m_started)
        return;
    // "--kill" only signals the server, which takes a while to end and then removes its files from
    // the runtime folder: wait for its end, so that it neither outlives the test program nor writes
    // into the folder while that is being removed.
    int server = openServerProcess();
    runServerCommand({ "pulseaudio", "--kill" });
    if (server < 0)
        return;
    pollfd ended { server, POLLIN, 0 };
    ::poll(&ended, 1, 10'000);
    ::close(server);
}

// A descriptor that becomes readable when the daemonized server ends, from the process id it wrote
// to its pid file; −1 when that cannot be read.
int PrivateSoundServer::openServerProcess() const
{
    std::ifstream pidFile(m_runtime / "pulse" / "pid");
    pid_t pid = 0;
    if (!(pidFile >> pid) || pid <= 0)
        return -1;
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Runs pulseaudio with this server's runtime folder as its home, so it finds (and writes) nothing of
// the user's; the exit status, or −1 when it cannot run.
int PrivateSoundServer::runServerCommand(const std::vector<std::string>& arguments)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view variable = *entry;
        if (!variable.starts_with("HOME=") && !variable.starts_with("XDG_RUNTIME_DIR=") && !variable.starts_with("PULSE_"))
            environment.emplace_back(variable);
    }
    environment.push_back("HOME=" + m_runtime.path().string());
    environment.push_back("XDG_RUNTIME_DIR=" + m_runtime.path().string());
    std::vector<char*> argv, envp;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const auto& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool runningInCI()
{
    const char* value = std::getenv("CI");
    return value && std::string_view(value) == "true";
}

}
