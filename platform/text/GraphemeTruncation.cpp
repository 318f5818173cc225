#include "platform/text/GraphemeTruncation.h"

#include "platform/text/CharacterBreakIterator.h"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace kestrovane {

std::string_view prefixOfWholeGraphemes(std::string_view utf8, std::size_t maximumBytes)
{
    if (utf8.size() <= maximumBytes)
        return utf8;
    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    std::unique_ptr<UText, decltype(&utext_close)> owner(text, utext_close);
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return {};
    characters->setText(text, status);
    if (U_FAILURE(status))
        return {};
    // The last boundary at or before the limit; boundaries of UTF-8 UText are byte offsets. Walked
    // forward: ICU moves an offset inside a code point back to that code point's start, so asking for
    // the boundary before the limit plus one would skip a boundary that lies exactly at the limit when
    // a multi-byte character follows it.
    const auto limit = static_cast<int32_t>(maximumBytes);
    int32_t last = 0;
    for (int32_t boundary = characters->first(); boundary != icu::BreakIterator::DONE && boundary <= limit; boundary = characters->next())
        last = boundary;
    return utf8.substr(0, static_cast<std::size_t>(last));
}

std::string_view prefixOfGraphemes(std::string_view utf8, std::size_t maximumGraphemes)
{
    if (utf8.size() <= maximumGraphemes)
        return utf8;
    auto* iterator = characterBreakIterator();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, decltype(&utext_close)> text(
        utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status), utext_close);
    if (U_FAILURE(status) || iterator == nullptr)
        return {};
    iterator->setText(text.get(), status);
    if (U_FAILURE(status))
        return {};
    std::size_t end = 0;
    iterator->first();
    for (std::size_t counted = 0; counted < maximumGraphemes; ++counted) {
        const int32_t boundary = iterator->next();
        if (boundary == icu::BreakIterator::DONE) {
            end = utf8.size();
            break;
        }
        end = static_cast<std::size_t>(boundary);
    }
    // The iterator keeps a pointer to the text; detach it before the text goes away.
    iterator->setText(icu::UnicodeString());
    return utf8.substr(0, end);
}

}
