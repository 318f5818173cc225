#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrovane::test {

namespace detail {

inline std::uint32_t crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

inline void putBigEndian(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

}

// The bytes of a real PNG whose header (with a valid checksum) claims width x height pixels: a few
// dozen bytes that would decode to as much memory as that size takes.
inline std::string pngClaimingSize(std::string png, std::uint32_t width, std::uint32_t height)
{
    // Signature (8), IHDR length (4) and type (4), then width and height; the checksum covers the
    // type and the 13 data bytes and follows them.
    detail::putBigEndian(png, 16, width);
    detail::putBigEndian(png, 20, height);
    detail::putBigEndian(png, 29, detail::crc32(std::string_view(png).substr(12, 17)));
    return png;
}

}
