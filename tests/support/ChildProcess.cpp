#include "tests/support/ChildProcess.h"

#include "platform/fs/FileSystem.h"
#include "tests/support/ExecArguments.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrovane::test {

ChildEnd waitForChild(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return { true, WTERMSIG(status), 0 };
    return { false, 0, WEXITSTATUS(status) };
}

ReportingChild spawnReportingOnDescriptorThree(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
    int timeoutMilliseconds)
{
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (std::none_of(environment.begin(), environment.end(), [&](const std::string& given) { return nameOf(given) == nameOf(variable); }))
            variables.push_back(variable);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    const auto argv = execArguments(arguments);
    const auto envp = execArguments(variables);

    ReportingChild child;
    int ready[2];
    if (arguments.empty() || ::pipe2(ready, O_CLOEXEC) != 0)
        return child;
    // Forked rather than spawned so that the child can ask to be killed when this process dies: a
    // daemon that outlived a crashed test program would hold its output open, and the test runner
    // would wait for it until the time-out.
    const pid_t parent = ::getpid();
    child.pid = ::fork();
    if (child.pid == 0) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
        // dup2 onto itself would keep the close-on-exec flag.
        if (ready[1] == 3 ? ::fcntl(3, F_SETFD, 0) != 0 : ::dup2(ready[1], 3) != 3)
            ::_exit(127);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    if (child.pid < 0) {
        ::close(ready[0]);
        child.pid = -1;
        return child;
    }
    pollfd waiting { ready[0], POLLIN, 0 };
    char character = 0;
    while (::poll(&waiting, 1, timeoutMilliseconds) == 1 && ::read(ready[0], &character, 1) == 1 && character != '\n')
        child.firstLine.push_back(character);
    ::close(ready[0]);
    return child;
}

pid_t spawnDaemon(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, const std::string& standardOutput,
    const std::string& standardError)
{
    if (arguments.empty())
        return -1;
    const auto argv = execArguments(arguments);
    const auto envp = execArguments(environment);
    const std::string output = standardOutput.empty() ? "/dev/null" : standardOutput;
    const std::string error = standardError.empty() ? "/dev/null" : standardError;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec: whatever the parent's other threads held.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const int err = ::open(error.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
            ::_exit(127);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return child > 0 ? child : -1;
}

void endChild(pid_t child, double patienceSeconds)
{
    if (child <= 0)
        return;
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    ::kill(child, SIGTERM);
    if (process >= 0) {
        pollfd ended { process, POLLIN, 0 };
        if (::poll(&ended, 1, static_cast<int>(patienceSeconds * 1000)) != 1)
            ::kill(child, SIGKILL);
        ::close(process);
    }
    waitForChild(child);
}

bool daemonEndsWithCrashedProgram(const std::function<pid_t()>& startDaemon)
{
    int report[2];
    if (::pipe(report) != 0)
        return false;
    const pid_t program = ::fork();
    if (program == 0) {
        ::close(report[0]);
        const pid_t daemon = startDaemon();
        if (::write(report[1], &daemon, sizeof daemon) != sizeof daemon)
            ::_exit(1);
        ::raise(SIGKILL);
    }
    ::close(report[1]);
    pid_t daemon = -1;
    const bool reported = ::read(report[0], &daemon, sizeof daemon) == sizeof daemon && daemon > 0;
    ::close(report[0]);
    waitForChild(program);
    if (!reported)
        return false;
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, daemon, 0));
    if (process < 0)
        return true; // already gone and reaped
    pollfd ended { process, POLLIN, 0 };
    const bool gone = ::poll(&ended, 1, 10'000) == 1;
    if (!gone)
        ::kill(daemon, SIGKILL);
    ::close(process);
    return gone;
}

ChildEnd runInChild(const std::function<void()>& body)
{
    pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        int code = 0;
        try {
            body();
        } catch (...) {
            code = 1;
        }
        ::_exit(code);
    }
    return waitForChild(child);
}

FileTime nextLaunchTime()
{
    auto now = FileSystem::real().coarseRealTime();
    now.seconds += 1;
    return now;
}

namespace {

// Answers each of the listed system calls of the calling thread, and of threads it starts later,
// with the action; every other call runs as usual.
void filterSystemCalls(std::initializer_list<unsigned> numbers, std::uint32_t action)
{
#if defined(__x86_64__)
    constexpr unsigned architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned architecture = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture for this machine"
#endif
    std::vector<sock_filter> filter {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    // Each match jumps over the remaining matches and the allowing return, onto the action.
    auto remaining = static_cast<unsigned char>(numbers.size());
    for (unsigned number : numbers)
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, remaining--, 0));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, action));
    sock_fprog program { static_cast<unsigned short>(filter.size()), filter.data() };
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        std::abort();
}

}

void crashAtNextRename()
{
    filterSystemCalls({
#ifdef __NR_rename
                          __NR_rename,
#endif
                          __NR_renameat, __NR_renameat2 },
        SECCOMP_RET_KILL_PROCESS);
}

void failSocketCreationOnThisThread(int errorNumber)
{
    filterSystemCalls({ __NR_socket }, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(errorNumber) & SECCOMP_RET_DATA));
}

}
