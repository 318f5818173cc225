#include "platform/json/JsonScalars.h"

#include "platform/json/JsonNumbers.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrovane {

void throwTypeMismatch(const char* expectedType, const nlohmann::json& found, const CodingPath& path)
{
    throw CodingError(CodingError::Kind::typeMismatch, path,
        std::string("Expected to decode ") + expectedType + " but found " + found.type_name() + " instead.");
}

std::string readString(const nlohmann::json& value, const CodingPath& path)
{
    if (!value.is_string())
        throwTypeMismatch("String", value, path);
    return value.get_ref<const std::string&>();
}

bool readBool(const nlohmann::json& value, const CodingPath& path)
{
    if (!value.is_boolean())
        throwTypeMismatch("Bool", value, path);
    return value.get<bool>();
}

double readFiniteDouble(const nlohmann::json& value, const CodingPath& path)
{
    double number = readDouble(value, path);
    if (!std::isfinite(number))
        throw CodingError(CodingError::Kind::dataCorrupted, path, "The number is not finite.");
    return number;
}

double requireFinite(double value, const CodingPath& path)
{
    if (!std::isfinite(value))
        throw CodingError(CodingError::Kind::invalidValue, path,
            "Unable to encode the non-finite number " + std::to_string(value) + " in JSON.");
    return value;
}

}
