#include "platform/ipc/UnixSocketAddress.h"

#include <cstring>

namespace kestrovane::UnixSocketAddress {

std::optional<sockaddr_un> make(std::string_view path)
{
    if (path.empty() || path.size() > maximumPathLength || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

}
