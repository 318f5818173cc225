#include "platform/peer/PeerCredentials.h"

#include <cerrno>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace kestrovane {

namespace {

// The socket's pidfd of its peer (Linux 6.5); where the kernel has none, one opened for the number,
// which is as good as the number still names the peer.
FileDescriptor peerPidfd(int fd, pid_t pid)
{
    int pidfd = -1;
    socklen_t length = sizeof pidfd;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &length) == 0 && length == sizeof pidfd && pidfd >= 0)
        return FileDescriptor(pidfd);
    if (errno != ENOPROTOOPT || pid <= 0)
        return {};
    return FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

}

std::optional<PeerCredentials> PeerCredentials::ofSocket(int fd)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return std::nullopt;
    PeerCredentials peer { .pid = credentials.pid, .userID = credentials.uid, .process = std::nullopt };
    if (credentials.pid > 0)
        peer.process = ProcessHandle::pin(credentials.pid, peerPidfd(fd, credentials.pid));
    return peer;
}

}
