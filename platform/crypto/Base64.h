#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// Standard Base64 with padding (RFC 4648, section 4).
std::string base64Encode(std::span<const std::uint8_t>);

// Strict decoding: padding required, no white space, no other alphabet. Malformed text gives nothing.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view);

}
