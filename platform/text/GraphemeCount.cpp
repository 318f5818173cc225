#include "platform/text/GraphemeCount.h"

#include "platform/text/CharacterBreakIterator.h"

#include <unicode/utext.h>

namespace kestrovane {

namespace {

std::size_t countBreaks(icu::BreakIterator& iterator, UText* text)
{
    UErrorCode status = U_ZERO_ERROR;
    iterator.setText(text, status);
    if (U_FAILURE(status))
        return 0;
    std::size_t count = 0;
    iterator.first();
    while (iterator.next() != icu::BreakIterator::DONE)
        ++count;
    return count;
}

}

std::size_t graphemeCount(std::string_view utf8)
{
    if (utf8.empty())
        return 0;
    auto* iterator = characterBreakIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    if (U_FAILURE(status) || iterator == nullptr) {
        utext_close(text);
        // Without the break rules every code unit would be a guess; one cluster per byte is the
        // conservative upper bound for callers that compare against a limit.
        return utf8.size();
    }
    auto count = countBreaks(*iterator, text);
    // The iterator keeps a pointer to the text; detach it before the text goes away.
    iterator->setText(icu::UnicodeString());
    utext_close(text);
    return count;
}

}
