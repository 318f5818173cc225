#include "app/automation/peer/identity/AutomationLauncherDisplaySanitizer.h"

#include <algorithm>
#include <climits>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace kestrovane::AutomationLauncherDisplaySanitizer {

namespace {

constexpr UChar32 replacementCharacter = 0xFFFD;
constexpr UChar32 ellipsis = 0x2026;

bool isHidden(UChar32 scalar)
{
    switch (u_charType(scalar)) {
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
        return true;
    default:
        return false;
    }
}

// Space separators and tabs. Tabs and line breaks are control characters and are replaced before the
// trim, so only spaces are trimmed in effect.
bool isBlank(UChar32 scalar)
{
    return scalar == '\t' || u_charType(scalar) == U_SPACE_SEPARATOR;
}

std::string encoded(const std::u32string& scalars)
{
    std::string text;
    for (auto scalar : scalars) {
        char bytes[U8_MAX_LENGTH];
        std::int32_t length = 0;
        // Stays false: every scalar here came out of a decode that replaced what was not one.
        [[maybe_unused]] UBool failed = false;
        U8_APPEND(bytes, length, U8_MAX_LENGTH, static_cast<UChar32>(scalar), failed);
        text.append(bytes, static_cast<std::size_t>(length));
    }
    return text;
}

}

std::string sanitized(std::string_view text, std::ptrdiff_t maximumScalars)
{
    if (maximumScalars < 1)
        return {};
    std::u32string scalars;
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    while (offset < length) {
        UChar32 scalar;
        U8_NEXT(text.data(), offset, length, scalar);
        if (static_cast<std::ptrdiff_t>(scalars.size()) == maximumScalars) {
            scalars.back() = ellipsis;
            break;
        }
        scalars.push_back(static_cast<char32_t>(scalar < 0 || isHidden(scalar) ? replacementCharacter : scalar));
    }
    std::size_t first = 0;
    while (first < scalars.size() && isBlank(static_cast<UChar32>(scalars[first])))
        ++first;
    std::size_t end = scalars.size();
    while (end > first && isBlank(static_cast<UChar32>(scalars[end - 1])))
        --end;
    return encoded(scalars.substr(first, end - first));
}

std::string label(std::string_view primary, std::string_view fallback, std::ptrdiff_t maximumScalars)
{
    if (auto text = sanitized(primary, maximumScalars); !text.empty())
        return text;
    if (auto text = sanitized(fallback, maximumScalars); !text.empty())
        return text;
    return "Unknown launcher";
}

}
