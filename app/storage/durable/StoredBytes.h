#pragma once

#include "platform/json/CodingError.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

class Sha256;

// A byte string kept in a stored record (digests, canonical records). Its JSON form is Base64 text.
using StoredBytes = std::vector<std::uint8_t>;

StoredBytes decodeStoredBytes(const nlohmann::json&, const CodingPath& = {});
nlohmann::json encodeStoredBytes(const StoredBytes&, const CodingPath& = {});

// Digest inputs are plain byte concatenations: integers as unsigned 64-bit big-endian values.
void appendUInt64BigEndian(std::string& record, std::uint64_t value);
void updateUInt64BigEndian(Sha256&, std::uint64_t value);

}
