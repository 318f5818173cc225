#include "app/capture/ByteCountText.h"

#include "platform/text/FixedPointText.h"

#include <cmath>

namespace kestrovane {

namespace {

std::string withoutTrailingZeros(std::string text)
{
    if (text.find('.') == std::string::npos)
        return text;
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text == "-0" ? "0" : text;
}

}

std::string fileByteCountText(std::int64_t bytes)
{
    const double megabytes = static_cast<double>(bytes) / 1e6;
    // Chosen after rounding, so 999.96 MB reads "1 GB" rather than "1000 MB".
    if (std::abs(std::round(megabytes * 10) / 10) < 1000)
        return withoutTrailingZeros(fixedPointText(megabytes, 1)) + " MB";
    return withoutTrailingZeros(fixedPointText(static_cast<double>(bytes) / 1e9, 2)) + " GB";
}

}
