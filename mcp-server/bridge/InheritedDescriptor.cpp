#include "mcp-server/bridge/BridgeErrors.h"
#include "mcp-server/bridge/Client.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::mcpserver::bridge {

using common::ServerError;

namespace {

constexpr int inheritedDescriptor = 3;

int socketOption(int descriptor, int option)
{
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(descriptor, SOL_SOCKET, option, &value, &length) != 0)
        throw ServerError::wrapping("adopt inherited bridge socket: ", common::systemError("getsockopt", errno));
    return value;
}

// Checks the inherited descriptor and takes a close-on-exec duplicate of it. The inherited descriptor
// stays open; the caller closes it whatever happens here.
FileDescriptor adoptInheritedSocket(int inherited)
{
    struct stat status;
    if (::fstat(inherited, &status) != 0)
        throw ServerError::wrapping("inspect inherited bridge descriptor: ", common::systemError("fstat", errno));
    if (!S_ISSOCK(status.st_mode))
        throw ServerError("inherited bridge descriptor is not a socket");
    FileDescriptor adopted(::fcntl(inherited, F_DUPFD_CLOEXEC, 0));
    if (!adopted)
        throw ServerError::wrapping("adopt inherited bridge socket: ", common::systemError("fcntl", errno));
    if (socketOption(adopted.get(), SO_DOMAIN) != AF_UNIX || socketOption(adopted.get(), SO_TYPE) != SOCK_STREAM)
        throw ServerError("inherited bridge descriptor is not a Unix-domain socket");
    return adopted;
}

}

std::unique_ptr<Client> newFromInheritedDescriptor()
{
    if (::fcntl(inheritedDescriptor, F_GETFD) < 0)
        throw ServerError::wrapping("open inherited bridge descriptor: ", ServerError(bridgeClosed));
    FileDescriptor inherited(inheritedDescriptor);
    FileDescriptor adopted = adoptInheritedSocket(inherited.get());
    inherited.reset();
    return newClientWithDiagnostics(std::move(adopted), ClientTimeouts {}, standardErrorNotices());
}

}
