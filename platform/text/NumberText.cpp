#include "platform/text/NumberText.h"

#include <charconv>
#include <cmath>

namespace kestrovane::NumberText {

std::string shortest(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    const double magnitude = std::fabs(value);
    const bool exponent = magnitude != 0 && (magnitude >= 1e16 || magnitude < 1e-4);
    // Plain decimal stays below 1e16, so 32 characters hold every text either way.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, exponent ? std::chars_format::scientific : std::chars_format::fixed).ptr;
    std::string number(text, end);
    if (!exponent && number.find('.') == std::string::npos)
        number += ".0";
    return number;
}

std::string whole(double value)
{
    if (!std::isfinite(value))
        return shortest(value);
    double rounded = std::round(value);
    // Rounding -0.4 gives -0, which reads as 0.
    if (rounded == 0)
        rounded = 0;
    // The largest double holds 309 digits before its point.
    char text[320];
    const auto end = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, 0).ptr;
    return std::string(text, end);
}

std::string groupedInteger(std::int64_t value)
{
    // The magnitude as unsigned, so the most negative value has one too.
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string grouped = value < 0 ? "-" : "";
    for (std::size_t index = 0; index < digits.size(); ++index) {
        if (index > 0 && (digits.size() - index) % 3 == 0)
            grouped.push_back(',');
        grouped.push_back(digits[index]);
    }
    return grouped;
}

}
