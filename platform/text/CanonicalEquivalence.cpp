#include "platform/text/CanonicalEquivalence.h"

#include "platform/text/UnicodeScalars.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace kestrovane {

namespace {

std::optional<icu::UnicodeString> decomposed(std::string_view text, const icu::Normalizer2& nfd)
{
    UErrorCode status = U_ZERO_ERROR;
    auto result = nfd.normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))), status);
    if (U_FAILURE(status))
        return std::nullopt;
    return result;
}

}

bool canonicallyEquivalent(std::string_view left, std::string_view right)
{
    if (left == right)
        return true;
    // ASCII text is its own decomposition, so two different ASCII texts never match; keys and names
    // are mostly ASCII and this keeps their comparison off the normaliser.
    if (UnicodeScalars::isAscii(left) && UnicodeScalars::isAscii(right))
        return false;
    // ICU would read malformed bytes as U+FFFD, which would make different garbage compare equal.
    if (!UnicodeScalars::isValidUtf8(left) || !UnicodeScalars::isValidUtf8(right))
        return false;
    if (left.size() > INT32_MAX || right.size() > INT32_MAX)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || !nfd)
        return false;
    auto leftForm = decomposed(left, *nfd);
    auto rightForm = decomposed(right, *nfd);
    return leftForm && rightForm && *leftForm == *rightForm;
}

std::string canonicallyComposed(std::string_view text)
{
    if (UnicodeScalars::isAscii(text) || text.size() > INT32_MAX || !UnicodeScalars::isValidUtf8(text))
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !nfc)
        return std::string(text);
    auto form = nfc->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))), status);
    if (U_FAILURE(status))
        return std::string(text);
    std::string result;
    form.toUTF8String(result);
    return result;
}

}
