#include "platform/process/OwnedChild.h"

#include "platform/fs/PosixError.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrovane {

namespace {

// Through the system calls: this C library's <sys/pidfd.h> declares them without C linkage for C++.
int openPidfd(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int sendSignal(int pidfd, int signal)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

}

std::shared_ptr<OwnedChild> OwnedChild::spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argumentList { program.string() };
    argumentList.insert(argumentList.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argumentList)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int result = ::posix_spawn(&pid, argumentList.front().c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0)
        throw PosixError(result, "posix_spawn", program.string());
    // The child cannot be reaped by anyone but us, so until we wait for it its number stays its own
    // and the pidfd opened now names it, even if it has already ended.
    FileDescriptor pidfd(openPidfd(pid));
    if (!pidfd) {
        int error = errno;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw PosixError(error, "pidfd_open", program.string());
    }
    return std::make_shared<OwnedChild>(pid, std::move(pidfd));
}

bool OwnedChild::isTerminated()
{
    if (m_exitStatus)
        return true;
    siginfo_t info {};
    if (::waitid(P_PIDFD, static_cast<id_t>(m_pidfd.get()), &info, WEXITED | WNOHANG) != 0)
        return errno == ECHILD;
    if (info.si_pid == 0)
        return false;
    m_exitStatus = info.si_status;
    return true;
}

bool OwnedChild::terminate()
{
    if (m_exitStatus)
        return false;
    return sendSignal(m_pidfd.get(), SIGTERM) == 0;
}

}
