#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>

namespace kestrovane {

// The address of a Unix-domain socket file, shared by the automation endpoint that binds it and the
// command-line tool that connects to it, so that both agree on which paths work.
namespace UnixSocketAddress {

// The longest path, in UTF-8 bytes. Linux holds 107 in the address, but the endpoint's paths are kept
// to what every desktop's address holds (104 with the terminating zero).
inline constexpr std::size_t maximumPathLength = 103;

// A zero-filled address holding the path, or nothing when the path is empty, holds a zero byte or is
// longer than maximumPathLength (an empty path would name an abstract socket, and one with a zero
// byte a shorter path than the caller meant). Callers pass the full size of the structure.
std::optional<sockaddr_un> make(std::string_view path);

}

}
