#include "services/transcription/contract/TranscriptLimits.h"

#include "platform/text/UnicodeScalarProperties.h"
#include "platform/text/UnicodeScalars.h"

#include <unicode/utf8.h>

namespace kestrovane {

namespace {

bool containsControlOrFormatScalar(std::string_view utf8)
{
    int32_t offset = 0;
    auto length = static_cast<int32_t>(utf8.size());
    while (offset < length) {
        UChar32 scalar = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(utf8.data()), offset, length, scalar);
        if (scalar < 0 || isControlOrFormatScalar(static_cast<char32_t>(scalar)))
            return true;
    }
    return false;
}

}

bool TranscriptLimits::validIdentifier(std::string_view text)
{
    if (text.empty() || text.size() > maximumIdentifierBytes)
        return false;
    if (text.front() == '/' || text.front() == '~')
        return false;
    if (text.find(':') != std::string_view::npos || text.find('\\') != std::string_view::npos)
        return false;
    // Ill-formed bytes are refused as well: a name that is not text cannot be shown or compared.
    if (!UnicodeScalars::isValidUtf8(text))
        return false;
    return !containsControlOrFormatScalar(text);
}

}
