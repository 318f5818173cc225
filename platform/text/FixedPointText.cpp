#include "platform/text/FixedPointText.h"

#include <charconv>

namespace kestrovane {

std::string fixedPointText(double value, int fractionDigits)
{
    char text[400];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, fractionDigits);
    return std::string(text, result.ptr);
}

std::string trimmedFixedPointText(double value, int maximumFractionDigits)
{
    std::string text = fixedPointText(value, maximumFractionDigits);
    if (text.find('.') == std::string::npos)
        return text == "-0" ? "0" : text;
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text == "-0" ? "0" : text;
}

std::string millisecondsText(double seconds)
{
    return fixedPointText(seconds * 1000, 2);
}

std::string withOneDecimal(std::string format, double value)
{
    const auto position = format.find("%.1f");
    if (position != std::string::npos)
        format.replace(position, 4, fixedPointText(value, 1));
    return format;
}

}
