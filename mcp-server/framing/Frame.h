#pragma once

#include "mcp-server/common/ServerError.h"
#include "mcp-server/framing/ByteStream.h"

#include <cstdint>
#include <string>
#include <string_view>

// One length-prefixed frame on a byte stream: a 4-byte big-endian payload length N, then N bytes.
// N is at least 1 and at most the limit the caller passes; the frames hold no limit of their own.
namespace kestrovane::mcpserver::framing {

inline constexpr common::ErrorIdentity emptyFrame { "empty bridge frame" };
inline constexpr common::ErrorIdentity frameTooLarge { "bridge frame exceeds the configured limit" };

// The payload of the next frame. The end of the stream before the first header byte throws the
// end-of-stream error; an end anywhere later throws the truncated-read error.
std::string read(ByteReader& reader, std::uint32_t maximumLength);

void write(ByteWriter& writer, std::string_view payload, std::uint32_t maximumLength);

void writeAll(ByteWriter& writer, std::string_view bytes);

}
