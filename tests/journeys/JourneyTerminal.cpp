#include "tests/journeys/JourneyTerminal.h"

#include "tests/support/ExecArguments.h"

#include <array>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrovane::test {

namespace {

// The shell a terminal runs the command in: it reports the command's exit status on descriptor 3.
constexpr const char* shellScript = "\"$@\"; echo $? >&3";

}

TerminalRun runInTerminal(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, std::chrono::milliseconds limit)
{
    TerminalRun run;
    std::array<std::array<int, 2>, 3> pipes {};
    for (auto& ends : pipes) {
        if (::pipe2(ends.data(), O_CLOEXEC) != 0)
            return run;
    }
    std::vector<std::string> shell { "/bin/sh", "-c", shellScript, "sh" };
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    const auto argv = execArguments(shell);
    const auto envp = execArguments(environment);
    // A terminal of the desktop's, not a child of this test: its shell lives in a session of its own
    // below the system's first process, as under a terminal window the desktop started.
    const pid_t starter = ::fork();
    if (starter == 0) {
        ::setsid();
        if (::fork() == 0) {
            const int input = ::open("/dev/null", O_RDONLY);
            ::dup2(input, STDIN_FILENO);
            ::dup2(pipes[0][1], STDOUT_FILENO);
            ::dup2(pipes[1][1], STDERR_FILENO);
            ::dup2(pipes[2][1], 3);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::_exit(0);
    }
    for (auto& ends : pipes)
        ::close(ends[1]);
    if (starter < 0) {
        for (auto& ends : pipes)
            ::close(ends[0]);
        return run;
    }
    ::waitpid(starter, nullptr, 0);
    std::string status;
    std::array<pollfd, 3> open { pollfd { pipes[0][0], POLLIN, 0 }, pollfd { pipes[1][0], POLLIN, 0 }, pollfd { pipes[2][0], POLLIN, 0 } };
    std::array<std::string*, 3> into { &run.output, &run.errors, &status };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool outlasted = false;
    auto anyOpen = [&] { return open[0].fd >= 0 || open[1].fd >= 0 || open[2].fd >= 0; };
    while (anyOpen()) {
        if (std::chrono::steady_clock::now() > deadline) {
            outlasted = true;
            // The shell and the command share the starter's process group.
            ::kill(-starter, SIGKILL);
            break;
        }
        if (::poll(open.data(), open.size(), 100) <= 0)
            continue;
        for (std::size_t index = 0; index < open.size(); ++index) {
            if (open[index].fd < 0 || open[index].revents == 0)
                continue;
            char chunk[65536];
            const auto received = ::read(open[index].fd, chunk, sizeof chunk);
            if (received > 0) {
                into[index]->append(chunk, static_cast<std::size_t>(received));
                continue;
            }
            ::close(open[index].fd);
            open[index].fd = -1;
        }
    }
    for (const auto& stream : open) {
        if (stream.fd >= 0)
            ::close(stream.fd);
    }
    int code = -1;
    if (!outlasted && std::from_chars(status.data(), status.data() + status.size(), code).ec == std::errc())
        run.exitCode = code;
    return run;
}

}
