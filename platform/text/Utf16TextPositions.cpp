#include "platform/text/Utf16TextPositions.h"

#include "platform/text/CharacterBreakIterator.h"

#include <unicode/unistr.h>

#include <algorithm>

namespace kestrovane {

namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}

std::size_t utf8Size(std::u16string_view text)
{
    std::size_t bytes = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char16_t unit = text[index];
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (isHighSurrogate(unit) && index + 1 < text.size() && isLowSurrogate(text[index + 1])) {
            bytes += 4;
            ++index;
        } else {
            // Everything else in the basic plane, lone surrogates included (as U+FFFD).
            bytes += 3;
        }
    }
    return bytes;
}

std::size_t utf8SizeAfterReplacing(std::u16string_view text, std::size_t start, std::size_t length,
    std::u16string_view replacement)
{
    start = std::min(start, text.size());
    length = std::min(length, text.size() - start);
    // Measured on the joined pieces: a surrogate pair split or made by the edit counts as it ends up.
    std::u16string result;
    result.reserve(text.size() - length + replacement.size());
    result.append(text.substr(0, start));
    result.append(replacement);
    result.append(text.substr(start + length));
    return utf8Size(result);
}

std::optional<std::size_t> graphemeOffset(std::u16string_view text, std::size_t utf16Position)
{
    if (utf16Position > text.size())
        return std::nullopt;
    if (utf16Position == 0)
        return 0;
    auto* iterator = characterBreakIterator();
    if (!iterator)
        return std::nullopt;
    const icu::UnicodeString unicode(false, text.data(), static_cast<int32_t>(text.size()));
    iterator->setText(unicode);
    std::optional<std::size_t> offset;
    std::size_t clusters = 0;
    for (int32_t boundary = iterator->next(); boundary != icu::BreakIterator::DONE; boundary = iterator->next()) {
        ++clusters;
        if (static_cast<std::size_t>(boundary) == utf16Position) {
            offset = clusters;
            break;
        }
        if (static_cast<std::size_t>(boundary) > utf16Position)
            break;
    }
    // The iterator keeps a pointer to the text; detach it before the text goes away.
    iterator->setText(icu::UnicodeString());
    return offset;
}

}
