#pragma once

#include "platform/process/ProcessHandle.h"

#include <optional>
#include <sys/types.h>

namespace kestrovane {

// Who is on the other end of a connected local socket, as the kernel recorded it when the peer
// connected (SO_PEERCRED), with the peer process pinned at once: by the socket's own pidfd where the
// kernel gives one (SO_PEERPIDFD), else by a pidfd opened for the number. Every later read of the
// peer goes through that pin, so a number handed on to another process cannot answer for it.
struct PeerCredentials {
    pid_t pid = 0;
    uid_t userID = 0;
    // Nothing when the peer could not be pinned: it has exited, or the number names no process.
    std::optional<ProcessHandle> process;

    // Only queries the socket: nothing is read, written or closed. Nothing when the socket has no
    // peer credentials (not a connected local socket).
    static std::optional<PeerCredentials> ofSocket(int fd);
};

}
