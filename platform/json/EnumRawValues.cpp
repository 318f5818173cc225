#include "platform/json/EnumRawValues.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

void throwUnknownRawValue(std::string_view typeName, const std::string& text, const CodingPath& path)
{
    throw CodingError(CodingError::Kind::dataCorrupted, path,
        "Cannot initialize " + std::string(typeName) + " from invalid String value " + text + ".");
}

nlohmann::json jsonString(std::string_view text)
{
    return nlohmann::json(std::string(text));
}

}
