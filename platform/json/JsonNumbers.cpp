#include "platform/json/JsonNumbers.h"

#include "platform/json/JsonScalars.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

[[noreturn]] void failDoesNotFit(const nlohmann::json& value, const CodingPath& path, const char* type)
{
    throw CodingError(CodingError::Kind::dataCorrupted, path,
        "Parsed JSON number <" + value.dump() + "> does not fit in " + type + ".");
}

void requireNumber(const nlohmann::json& value, const CodingPath& path, const char* type)
{
    if (!value.is_number())
        throwTypeMismatch(type, value, path);
}

// The one place that decides whether a JSON number is an integer within [minimum, maximum].
// Signed and unsigned ranges meet in 128 bits... which we do not have portably, so compare per kind.
struct IntegerValue {
    bool negative;
    std::uint64_t magnitude;
};

IntegerValue integerValue(const nlohmann::json& value, const CodingPath& path, const char* type)
{
    requireNumber(value, path, type);
    if (value.is_number_unsigned())
        return { false, value.get<std::uint64_t>() };
    if (value.is_number_integer()) {
        auto signedValue = value.get<std::int64_t>();
        if (signedValue < 0)
            return { true, static_cast<std::uint64_t>(-(signedValue + 1)) + 1 };
        return { false, static_cast<std::uint64_t>(signedValue) };
    }
    double number = value.get<double>();
    // 2^64 is exactly representable; anything at or above it cannot be an unsigned 64-bit value.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 18446744073709551616.0)
        failDoesNotFit(value, path, type);
    if (number < 0)
        return { true, static_cast<std::uint64_t>(-number) };
    return { false, static_cast<std::uint64_t>(number) };
}

template<typename T>
T readInteger(const nlohmann::json& value, const CodingPath& path, const char* type)
{
    auto integer = integerValue(value, path, type);
    if (integer.negative) {
        if constexpr (std::is_unsigned_v<T>) {
            failDoesNotFit(value, path, type);
        } else {
            auto limit = static_cast<std::uint64_t>(-(std::numeric_limits<T>::min() + 1)) + 1;
            if (integer.magnitude > limit)
                failDoesNotFit(value, path, type);
            if (integer.magnitude == limit)
                return std::numeric_limits<T>::min();
            return -static_cast<T>(integer.magnitude);
        }
    }
    if (integer.magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        failDoesNotFit(value, path, type);
    return static_cast<T>(integer.magnitude);
}

}

std::int64_t readInt64(const nlohmann::json& value, const CodingPath& path)
{
    return readInteger<std::int64_t>(value, path, "Int64");
}

std::uint64_t readUInt64(const nlohmann::json& value, const CodingPath& path)
{
    return readInteger<std::uint64_t>(value, path, "UInt64");
}

std::int32_t readInt32(const nlohmann::json& value, const CodingPath& path)
{
    return readInteger<std::int32_t>(value, path, "Int32");
}

std::uint32_t readUInt32(const nlohmann::json& value, const CodingPath& path)
{
    return readInteger<std::uint32_t>(value, path, "UInt32");
}

double readDouble(const nlohmann::json& value, const CodingPath& path)
{
    requireNumber(value, path, "Double");
    return value.get<double>();
}

std::int64_t readInt64InRange(const nlohmann::json& value, std::int64_t minimum, std::int64_t maximum, const CodingPath& path)
{
    auto number = readInt64(value, path);
    if (number < minimum || number > maximum)
        throw CodingError(CodingError::Kind::dataCorrupted, path,
            "The value " + std::to_string(number) + " is outside " + std::to_string(minimum) + " to "
                + std::to_string(maximum) + ".");
    return number;
}

}
