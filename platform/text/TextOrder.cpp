#include "platform/text/TextOrder.h"

#include "platform/text/UnicodeScalars.h"

#include <algorithm>
#include <climits>
#include <string>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace kestrovane {

namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// UTF-8 compared byte by byte orders exactly as its code points do.
std::string composed(std::string_view text)
{
    if (isAscii(text) || text.size() > INT32_MAX || !UnicodeScalars::isValidUtf8(text))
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

int compareBytes(std::string_view left, std::string_view right)
{
    int result = left.compare(right);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

}

int compareTextOrder(std::string_view left, std::string_view right)
{
    if (left == right)
        return 0;
    if (int byComposition = compareBytes(composed(left), composed(right)))
        return byComposition;
    return compareBytes(left, right);
}

}
