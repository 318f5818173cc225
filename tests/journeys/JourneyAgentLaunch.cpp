#include "tests/journeys/JourneyAgentLaunch.h"

#include "tests/support/EnvironmentPath.h"
#include "tests/support/ExecArguments.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrovane::test {

namespace fs = std::filesystem;

fs::path installAgentProgram(const fs::path& home)
{
    const auto folder = home / ".local/bin";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(home / ".claude");
    fs::permissions(home / ".claude", fs::perms::owner_all, fs::perm_options::replace);
    const auto program = folder / "claude";
    fs::copy_file(environmentPath("KV_JOURNEY_AGENT_PROGRAM"), program, fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
        fs::perm_options::replace);
    return program;
}

int startDetached(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    int reports[2];
    if (::pipe2(reports, O_CLOEXEC) != 0)
        return -1;
    const auto argv = execArguments(arguments);
    const auto envp = execArguments(environment);
    const pid_t starter = ::fork();
    if (starter == 0) {
        ::setsid();
        if (::fork() == 0) {
            ::dup2(reports[1], 3);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, STDIN_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::_exit(0);
    }
    ::close(reports[1]);
    if (starter < 0) {
        ::close(reports[0]);
        return -1;
    }
    int status = 0;
    ::waitpid(starter, &status, 0);
    return reports[0];
}

}
