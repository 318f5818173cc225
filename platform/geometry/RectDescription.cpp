#include "platform/geometry/RectDescription.h"

#include <charconv>
#include <cmath>

namespace kestrovane {

namespace {

std::string numberText(double value)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    std::string number(text, end);
    if (std::isfinite(value) && number.find_first_of(".e") == std::string::npos)
        number += ".0";
    return number;
}

}

std::string rectDescription(const Rect& rect)
{
    return "(" + numberText(rect.x) + ", " + numberText(rect.y) + ", " + numberText(rect.width) + ", " + numberText(rect.height) + ")";
}

}
