#include "platform/text/StandardTextComparison.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

namespace kestrovane {

StandardTextComparison::StandardTextComparison()
{
    UErrorCode status = U_ZERO_ERROR;
    // The C locale maps to ICU's POSIX collation, which orders by code point; people sort by letters.
    std::string_view locale = uloc_getDefault();
    m_collator = ucol_open(locale.starts_with("en_US_POSIX") ? "" : locale.data(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        m_collator = ucol_open("", &status);
    }
    if (m_collator) {
        status = U_ZERO_ERROR;
        ucol_setAttribute(m_collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    }
}

StandardTextComparison::~StandardTextComparison()
{
    if (m_collator)
        ucol_close(m_collator);
}

int StandardTextComparison::compare(std::string_view left, std::string_view right) const
{
    int result = 0;
    if (m_collator) {
        UErrorCode status = U_ZERO_ERROR;
        result = ucol_strcollUTF8(m_collator, left.data(), static_cast<int32_t>(left.size()), right.data(), static_cast<int32_t>(right.size()), &status);
        if (U_FAILURE(status))
            result = 0;
    }
    if (result == 0)
        result = left.compare(right);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

}
