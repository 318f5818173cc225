#include "platform/uuid/Uuid.h"

#include "platform/json/JsonScalars.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sys/random.h>

namespace kestrovane {

namespace {

std::optional<std::uint8_t> hexDigit(char character)
{
    if (character >= '0' && character <= '9')
        return static_cast<std::uint8_t>(character - '0');
    if (character >= 'a' && character <= 'f')
        return static_cast<std::uint8_t>(character - 'a' + 10);
    if (character >= 'A' && character <= 'F')
        return static_cast<std::uint8_t>(character - 'A' + 10);
    return std::nullopt;
}

bool isHyphenPosition(std::size_t index)
{
    return index == 8 || index == 13 || index == 18 || index == 23;
}

}

Uuid Uuid::random()
{
    Bytes bytes;
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t count = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw Error("uuid.randomUnavailable", std::string("Could not read random bytes: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(count);
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::fromString(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    Bytes bytes;
    std::size_t byteIndex = 0;
    for (std::size_t index = 0; index < text.size();) {
        if (isHyphenPosition(index)) {
            if (text[index] != '-')
                return std::nullopt;
            ++index;
            continue;
        }
        auto high = hexDigit(text[index]);
        auto low = hexDigit(text[index + 1]);
        if (!high || !low)
            return std::nullopt;
        bytes[byteIndex++] = static_cast<std::uint8_t>(*high << 4 | *low);
        index += 2;
    }
    return Uuid(bytes);
}

std::string Uuid::string() const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < m_bytes.size(); ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10)
            text += '-';
        text += digits[m_bytes[index] >> 4];
        text += digits[m_bytes[index] & 0x0F];
    }
    return text;
}

Uuid Uuid::decode(const nlohmann::json& value, const CodingPath& path)
{
    std::string text = readString(value, path);
    if (auto uuid = fromString(text))
        return *uuid;
    throw CodingError(CodingError::Kind::dataCorrupted, path, "Attempted to decode UUID from invalid UUID string.");
}

nlohmann::json Uuid::encode(const Uuid& uuid, const CodingPath&)
{
    return uuid.string();
}

}

std::size_t std::hash<kestrovane::Uuid>::operator()(const kestrovane::Uuid& uuid) const noexcept
{
    std::size_t hash = 14695981039346656037ull;
    for (auto byte : uuid.bytes()) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}
