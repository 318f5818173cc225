#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// UTF-8 as the contract counts it: by Unicode scalars (code points), never bytes or user-perceived
// characters. U+0000 is a scalar like any other; nothing here stops at a NUL byte.
namespace UnicodeScalars {

// True when every byte is below 0x80: ASCII, which is well-formed UTF-8 and its own composition.
bool isAscii(std::string_view);

// True for well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view);

// The length of the well-formed sequence at the start of bytes, or 0 when it is not well-formed
// (or bytes is empty).
std::size_t sequenceLength(std::string_view bytes);

// The number of scalars in well-formed UTF-8, or nothing when the bytes are not well-formed.
std::optional<std::size_t> count(std::string_view);

// The bytes as UTF-8, with every byte that does not start a well-formed sequence replaced by U+FFFD:
// what a reader of names that may not be UTF-8 shows and looks up.
std::string repaired(std::string_view);

}

}
