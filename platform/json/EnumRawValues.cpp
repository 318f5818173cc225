#include "platform/json/EnumRawValues.h"

namespace kestrovane {

void throwUnknownRawValue(std::string_view typeName, const std::string& text, const CodingPath& path)
{
    throw CodingError(CodingError::Kind::dataCorrupted, path,
        "Cannot initialize " + std::string(typeName) + " from invalid String value " + text + ".");
}

}
