#include "platform/text/TextTrimming.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace kestrovane {

namespace {

bool isWhitespaceOrNewline(char32_t scalar)
{
    auto value = static_cast<UChar32>(scalar);
    return u_isUWhiteSpace(value) || u_charType(value) == U_SPACE_SEPARATOR;
}

}

std::string_view trimmedWhitespaceAndNewlines(std::string_view utf8)
{
    return trimmedScalars(utf8, isWhitespaceOrNewline);
}

std::string_view trimmedScalars(std::string_view utf8, bool (*isTrimmed)(char32_t))
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    int32_t length = static_cast<int32_t>(utf8.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 scalar;
        U8_NEXT(bytes, next, length, scalar);
        if (scalar < 0 || !isTrimmed(static_cast<char32_t>(scalar)))
            break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 scalar;
        U8_PREV(bytes, start, previous, scalar);
        if (scalar < 0 || !isTrimmed(static_cast<char32_t>(scalar)))
            break;
        end = previous;
    }
    return utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}
