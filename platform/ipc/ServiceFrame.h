#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace kestrovane {

// One message of a service link on its stream socket: a 4-byte big-endian length, then that many
// bytes of UTF-8 JSON holding one value.
namespace ServiceFrame {

inline constexpr std::size_t maximumBytes = std::size_t { 64 } << 20;

// Writes the whole frame, waiting while the socket is full. Throws PosixError when the socket fails
// (the peer went away, say) and ServiceLinkError when the value's text is over the limit.
void write(int socket, const nlohmann::json&);

// Reads one frame; nothing when the stream ends cleanly before a frame begins. Throws
// ServiceLinkError for a length over the limit, a stream that ends inside a frame, or text that the
// depth-limited parser refuses, and PosixError when the socket fails (a reset, say).
std::optional<nlohmann::json> read(int socket);

}

}
