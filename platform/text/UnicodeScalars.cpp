#include "platform/text/UnicodeScalars.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kestrovane::UnicodeScalars {

// The ranges of the second byte rule out overlong forms, surrogates and values above U+10FFFF.
std::size_t sequenceLength(std::string_view bytes)
{
    auto byte = [&](std::size_t index) { return static_cast<std::uint8_t>(bytes[index]); };
    auto continuation = [&](std::size_t index) { return index < bytes.size() && (byte(index) & 0xC0) == 0x80; };
    auto secondIn = [&](std::uint8_t low, std::uint8_t high) {
        return bytes.size() > 1 && byte(1) >= low && byte(1) <= high;
    };

    if (bytes.empty())
        return 0;
    std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        bool secondValid = lead == 0xE0 ? secondIn(0xA0, 0xBF) : lead == 0xED ? secondIn(0x80, 0x9F) : continuation(1);
        return secondValid && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        bool secondValid = lead == 0xF0 ? secondIn(0x90, 0xBF) : lead == 0xF4 ? secondIn(0x80, 0x8F) : continuation(1);
        return secondValid && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

std::optional<std::size_t> count(std::string_view bytes)
{
    std::size_t scalars = 0;
    while (!bytes.empty()) {
        std::size_t length = sequenceLength(bytes);
        if (length == 0)
            return std::nullopt;
        bytes.remove_prefix(length);
        ++scalars;
    }
    return scalars;
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

bool isValidUtf8(std::string_view bytes)
{
    while (!bytes.empty()) {
        // Large texts are mostly ASCII: pass eight bytes at once while none has its high bit set.
        if (bytes.size() >= 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data(), sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                bytes.remove_prefix(sizeof word);
                continue;
            }
        }
        std::size_t length = sequenceLength(bytes);
        if (length == 0)
            return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::string repaired(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        std::size_t length = sequenceLength(bytes);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            bytes.remove_prefix(1);
            continue;
        }
        text.append(bytes.substr(0, length));
        bytes.remove_prefix(length);
    }
    return text;
}

}
