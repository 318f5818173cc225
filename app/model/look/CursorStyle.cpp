#include "app/model/look/CursorStyle.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

// The English names double as the keys of the string table.
const char* englishName(CursorStyle style)
{
    switch (style) {
    case CursorStyle::none:
        return "None";
    case CursorStyle::defaultArrow:
        return "Arrow";
    case CursorStyle::minimal:
        return "Pointer";
    case CursorStyle::circle:
        return "Circle";
    case CursorStyle::crosshair:
        return "Crosshair";
    case CursorStyle::dot:
        return "Dot";
    }
    return "";
}

}

std::string displayName(CursorStyle style)
{
    return Localizer::shared().localizedString(englishName(style));
}

}
