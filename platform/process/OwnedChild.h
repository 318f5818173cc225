#pragma once

#include "platform/fs/FileDescriptor.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kestrovane {

// A child this process started, held through a pidfd: the descriptor names this one process for as
// long as it is open, so a signal can never reach another process that took over its number.
// The child runs in a session of its own and is not stopped when the owner goes away.
class OwnedChild {
public:
    // Starts the program with the arguments (the program path is passed as the first one). Throws
    // PosixError when it cannot be started.
    static std::shared_ptr<OwnedChild> spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments);

    pid_t pid() const { return m_pid; }
    // Whether the child has ended; the first call that sees it reaps it.
    bool isTerminated();
    // Sends SIGTERM; false when it could not be delivered (the child has ended, say).
    bool terminate();
    // The exit status once isTerminated() has seen the end (as waitid reports it), else nothing.
    std::optional<int> exitStatus() const { return m_exitStatus; }
    // Readable once the child has ended: for a poll() or an executor's descriptor watch.
    int pidfd() const { return m_pidfd.get(); }

    OwnedChild(pid_t pid, FileDescriptor pidfd)
        : m_pid(pid)
        , m_pidfd(std::move(pidfd))
    {
    }

private:
    pid_t m_pid;
    FileDescriptor m_pidfd;
    std::optional<int> m_exitStatus;
};

}
