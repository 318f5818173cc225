#include "app/storage/durable/StoredBytes.h"

#include "platform/crypto/Base64.h"
#include "platform/crypto/Sha256.h"
#include "platform/json/JsonScalars.h"

#include <array>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

std::array<std::uint8_t, 8> bigEndian(std::uint64_t value)
{
    std::array<std::uint8_t, 8> bytes {};
    for (int index = 7; index >= 0; --index) {
        bytes[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value & 0xff);
        value >>= 8;
    }
    return bytes;
}

}

StoredBytes decodeStoredBytes(const nlohmann::json& json, const CodingPath& path)
{
    auto text = readString(json, path);
    auto bytes = base64Decode(text);
    if (!bytes)
        throw CodingError(CodingError::Kind::dataCorrupted, path, "Encountered Data is not valid Base64.");
    return *bytes;
}

nlohmann::json encodeStoredBytes(const StoredBytes& bytes, const CodingPath&)
{
    return base64Encode(bytes);
}

void appendUInt64BigEndian(std::string& record, std::uint64_t value)
{
    auto bytes = bigEndian(value);
    record.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void updateUInt64BigEndian(Sha256& digest, std::uint64_t value)
{
    auto bytes = bigEndian(value);
    digest.update(std::span<const std::uint8_t>(bytes));
}

}
