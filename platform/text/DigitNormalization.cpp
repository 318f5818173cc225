#include "platform/text/DigitNormalization.h"

#include <charconv>
#include <cmath>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace kestrovane {

namespace {

// The ASCII digit for a code point whose numeric value is a whole 0 to 9; none for any other.
std::optional<char> asciiDigit(UChar32 codePoint)
{
    const double value = u_getNumericValue(codePoint);
    if (value == U_NO_NUMERIC_VALUE || value < 0 || value > 9 || std::floor(value) != value)
        return std::nullopt;
    return static_cast<char>('0' + static_cast<int>(value));
}

}

std::string normalizedDigits(std::u16string_view utf16)
{
    std::string digits;
    const auto* units = reinterpret_cast<const UChar*>(utf16.data());
    const auto length = static_cast<int32_t>(std::min<std::size_t>(utf16.size(), INT32_MAX));
    int32_t offset = 0;
    while (offset < length) {
        UChar32 codePoint = 0;
        U16_NEXT(units, offset, length, codePoint);
        // An unpaired surrogate comes back as itself, which has no numeric value.
        if (const auto digit = asciiDigit(codePoint))
            digits.push_back(*digit);
    }
    return digits;
}

std::optional<std::int64_t> parsePositiveInteger(std::string_view digits)
{
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value < 1)
        return std::nullopt;
    return value;
}

}
