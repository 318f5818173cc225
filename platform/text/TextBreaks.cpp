#include "platform/text/TextBreaks.h"

#include "platform/text/CharacterBreakIterator.h"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace kestrovane {

namespace {

// UTF-8 text for ICU; the iterators then report native indexes, that is byte offsets.
struct Utf8Text {
    explicit Utf8Text(std::string_view utf8)
    {
        UErrorCode status = U_ZERO_ERROR;
        text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
        if (U_FAILURE(status)) {
            utext_close(text);
            text = nullptr;
        }
    }
    ~Utf8Text() { utext_close(text); }
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;

    UText* text = nullptr;
};

}

std::vector<std::size_t> graphemeBoundaries(std::string_view utf8)
{
    std::vector<std::size_t> boundaries { 0 };
    if (utf8.empty())
        return boundaries;
    Utf8Text text(utf8);
    auto* iterator = characterBreakIterator();
    UErrorCode status = U_ZERO_ERROR;
    if (text.text && iterator)
        iterator->setText(text.text, status);
    if (!text.text || !iterator || U_FAILURE(status)) {
        // Without the break rules, whole scalars are the safest clusters there are.
        int32_t offset = 0;
        auto length = static_cast<int32_t>(utf8.size());
        while (offset < length) {
            U8_FWD_1(reinterpret_cast<const uint8_t*>(utf8.data()), offset, length);
            boundaries.push_back(static_cast<std::size_t>(offset));
        }
        return boundaries;
    }
    iterator->first();
    for (int32_t boundary = iterator->next(); boundary != icu::BreakIterator::DONE; boundary = iterator->next())
        boundaries.push_back(static_cast<std::size_t>(boundary));
    iterator->setText(icu::UnicodeString());
    return boundaries;
}

std::vector<TextByteRange> wordTokens(std::string_view utf8)
{
    std::vector<TextByteRange> tokens;
    if (utf8.empty())
        return tokens;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    Utf8Text text(utf8);
    if (U_FAILURE(status) || !iterator || !text.text)
        return tokens;
    iterator->setText(text.text, status);
    if (U_FAILURE(status))
        return tokens;
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
        // Segments of spaces and punctuation have a rule status below the letter, number, kana and
        // ideograph ranges.
        if (iterator->getRuleStatus() >= UBRK_WORD_NONE_LIMIT)
            tokens.push_back({ static_cast<std::size_t>(start), static_cast<std::size_t>(end) });
    }
    return tokens;
}

std::size_t utf16Length(std::string_view utf8)
{
    std::size_t length = 0;
    int32_t offset = 0;
    auto size = static_cast<int32_t>(utf8.size());
    while (offset < size) {
        UChar32 scalar = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(utf8.data()), offset, size, scalar);
        length += (scalar > 0xFFFF) ? 2 : 1;
    }
    return length;
}

}
