#include "platform/text/UnicodeCaseMapping.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace kestrovane {

std::string uppercasedLocaleIndependent(std::string_view utf8)
{
    auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    text.toUpper(icu::Locale::getRoot());
    std::string result;
    text.toUTF8String(result);
    return result;
}

}
