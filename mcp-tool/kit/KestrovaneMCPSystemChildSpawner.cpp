#include "mcp-tool/kit/KestrovaneMCPSystemChildSpawner.h"

#include "mcp-tool/kit/KestrovaneMCPChildLaunchError.h"
#include "mcp-tool/kit/KestrovaneMCPChildProcess.h"
#include "platform/fs/Pipe.h"
#include "platform/fs/PosixError.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrovane::mcp {

namespace {

// The descriptors the child finds at 3, 4, 5 and 6 before it reports ready.
struct ChildDescriptors {
    int privateEnd;
    int releaseEnd;
    int program;
    int readyEnd;
};

constexpr int readyDescriptor = 6;
constexpr int firstSpareDescriptor = readyDescriptor + 1;
constexpr int defaultedSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGPIPE };

Pipe makePipe()
{
    try {
        return Pipe::make();
    } catch (const PosixError& error) {
        throw KestrovaneMCPChildLaunchError::spawnConfigurationFailed(error.errorNumber());
    }
}

// Between fork and exec only async-signal-safe calls: the tool has threads, and a lock one of them held
// at the fork stays held in the child for ever. Any failure ends the child before it runs anything.
[[noreturn]] void becomeChild(const ChildDescriptors& descriptors, char** argv, char** envp)
{
    if (::setpgid(0, 0) != 0)
        ::_exit(127);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    ::sigemptyset(&defaultAction.sa_mask);
    for (int signal : defaultedSignals)
        ::sigaction(signal, &defaultAction, nullptr);
    sigset_t empty;
    ::sigemptyset(&empty);
    ::sigprocmask(SIG_SETMASK, &empty, nullptr);
    if (::chdir("/") != 0)
        ::_exit(127);
    for (int standard = 0; standard < 3; ++standard) {
        if (::fcntl(standard, F_SETFD, 0) != 0)
            ::_exit(127);
    }
    // Lifted above every target first, so that no move overwrites a descriptor still to be moved.
    const int sources[] = { descriptors.privateEnd, descriptors.releaseEnd, descriptors.program, descriptors.readyEnd };
    int lifted[4];
    for (int index = 0; index < 4; ++index) {
        lifted[index] = ::fcntl(sources[index], F_DUPFD, firstSpareDescriptor);
        if (lifted[index] < 0)
            ::_exit(127);
    }
    for (int index = 0; index < 4; ++index) {
        // dup2 clears close-on-exec: right for the private end at 3, set again for the others.
        if (::dup2(lifted[index], 3 + index) != 3 + index || (index > 0 && ::fcntl(3 + index, F_SETFD, FD_CLOEXEC) != 0))
            ::_exit(127);
    }
    if (::syscall(SYS_close_range, firstSpareDescriptor, ~0U, 0) != 0)
        ::_exit(127);
    const char ready = 'r';
    if (::write(readyDescriptor, &ready, 1) != 1)
        ::_exit(127);
    ::close(readyDescriptor);
    char release = 0;
    ssize_t got = -1;
    do
        got = ::read(KestrovaneMCPSystemChildSpawner::releaseDescriptor, &release, 1);
    while (got < 0 && errno == EINTR);
    if (got != 1)
        ::_exit(127);
    ::syscall(SYS_execveat, KestrovaneMCPSystemChildSpawner::programDescriptor, "", argv, envp, AT_EMPTY_PATH);
    ::_exit(127);
}

// Whether the child reached its wait; end of file means it died on the way.
bool childReportedReady(const FileDescriptor& readyEnd)
{
    char ready = 0;
    ssize_t got = -1;
    do
        got = ::read(readyEnd.get(), &ready, 1);
    while (got < 0 && errno == EINTR);
    return got == 1;
}

KestrovaneMCPSuspendedChild spawnWith(const std::string& executablePath, int privateDescriptor, char** argv, char** envp)
{
    FileDescriptor program(::open(executablePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!program)
        throw KestrovaneMCPChildLaunchError::spawnFailed(errno);
    auto release = makePipe();
    auto ready = makePipe();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw KestrovaneMCPChildLaunchError::spawnFailed(errno);
    if (pid == 0)
        becomeChild({ privateDescriptor, release.readEnd.get(), program.get(), ready.writeEnd.get() }, argv, envp);
    // Also from here, so that a group signal sent before the child has run reaches it.
    ::setpgid(pid, pid);
    release.readEnd.reset();
    ready.writeEnd.reset();
    if (!childReportedReady(ready.readEnd)) {
        killAndReapChildGroup(pid);
        throw KestrovaneMCPChildLaunchError::spawnFailed(ECHILD);
    }
    if (pid < 2)
        throw KestrovaneMCPChildLaunchError::spawnFailed(ECHILD);
    return { pid, std::move(release.writeEnd) };
}

}

KestrovaneMCPSuspendedChild KestrovaneMCPSystemChildSpawner::spawnSuspended(const KestrovaneMCPChildLocation& location, int privateDescriptor,
    int parentDescriptor) const
{
    // The parent's end is close-on-exec and never moved, so the child drops it with everything else.
    (void)parentDescriptor;
    const std::vector<std::string> environmentEntries(environment.begin(), environment.end());
    return withMutableCStringArray({ location.executablePath }, [&](char** argv) {
        return withMutableCStringArray(environmentEntries, [&](char** envp) {
            return spawnWith(location.executablePath, privateDescriptor, argv, envp);
        });
    });
}

}
