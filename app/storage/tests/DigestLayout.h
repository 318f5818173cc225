#pragma once

#include <cstdint>
#include <string>

namespace kestrovane::test {

// An unsigned 64-bit value as eight big-endian bytes, written out independently of the code under test.
inline std::string bigEndian(std::uint64_t value)
{
    std::string bytes;
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xff));
    return bytes;
}

}
