#pragma once

#include "platform/json/EnumRawValues.h"

#include <QString>

#include <string_view>

namespace kestrovane {

// An identifier of the inspector's: a prefix ending in an underscore ("borderStyle_",
// "deviceFrameTypeSelection_") followed by the raw value of an item or of the current choice.
template<typename Enum>
QString inspectorIdentifier(std::string_view prefix, Enum value)
{
    const std::string_view raw = rawValue(value);
    return QString::fromUtf8(prefix.data(), qsizetype(prefix.size())) + QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

}
