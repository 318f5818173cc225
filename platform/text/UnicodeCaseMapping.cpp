#include "platform/text/UnicodeCaseMapping.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace kestrovane {

namespace {

icu::UnicodeString unicodeText(std::string_view utf8)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string utf8Text(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

}

std::string uppercasedLocaleIndependent(std::string_view utf8)
{
    return utf8Text(unicodeText(utf8).toUpper(icu::Locale::getRoot()));
}

std::string lowercasedEnglishPOSIX(std::string_view utf8)
{
    return utf8Text(unicodeText(utf8).toLower(icu::Locale("en_US_POSIX")));
}

}
