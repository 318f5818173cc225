#pragma once

#include "platform/json/CodingError.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>

namespace kestrovane {

// Strict number readers. Unlike nlohmann's implicit conversions they check the JSON kind and the
// range: -1 is not an unsigned value, 1.5 is not an integer, a string is not a number. An integral
// float such as 2.0 reads as the integer 2, as other JSON readers of our files do.
std::int64_t readInt64(const nlohmann::json&, const CodingPath& = {});
std::uint64_t readUInt64(const nlohmann::json&, const CodingPath& = {});
std::int32_t readInt32(const nlohmann::json&, const CodingPath& = {});
std::uint32_t readUInt32(const nlohmann::json&, const CodingPath& = {});
double readDouble(const nlohmann::json&, const CodingPath& = {});

// Reads a number that must be finite and within [minimum, maximum].
std::int64_t readInt64InRange(const nlohmann::json&, std::int64_t minimum, std::int64_t maximum, const CodingPath& = {});

}
