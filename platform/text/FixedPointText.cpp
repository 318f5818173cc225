#include "platform/text/FixedPointText.h"

#include <charconv>

namespace kestrovane {

std::string fixedPointText(double value, int fractionDigits)
{
    char text[400];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, fractionDigits);
    return std::string(text, result.ptr);
}

}
