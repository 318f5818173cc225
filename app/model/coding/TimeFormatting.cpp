#include "app/model/coding/TimeFormatting.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace kestrovane {

namespace {

// The floor of a count as a signed 64-bit number without ever converting a value the type cannot hold:
// NaN, infinities and negatives give 0, and finite counts at or past 2^63 give the largest count.
std::int64_t wholeCount(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    double floored = std::floor(value);
    // 2^63 is exactly representable; every double below it converts without overflow.
    if (floored >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(floored);
}

}

std::string TimeFormatting::playbackTime(double seconds)
{
    std::int64_t total = wholeCount(seconds);
    char text[48];
    if (total < 3600)
        std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64, total % 3600 / 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ":%02" PRId64, total / 3600, total % 3600 / 60, total % 60);
    return text;
}

std::string TimeFormatting::mmss(double seconds)
{
    std::int64_t total = wholeCount(seconds);
    char text[48];
    std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64, total / 60, total % 60);
    return text;
}

std::string TimeFormatting::preciseTime(double seconds)
{
    // A huge but finite time may overflow when scaled to tenths; it still shows the largest count.
    double scaled = seconds * 10;
    if (std::isfinite(seconds) && std::isinf(scaled))
        scaled = std::numeric_limits<double>::max();
    std::int64_t tenths = wholeCount(scaled);
    std::int64_t wholeSeconds = tenths / 10;
    std::int64_t hours = tenths / 36000;
    std::int64_t minutes = (wholeSeconds - 3600 * hours) / 60;
    char text[56];
    if (tenths < 36000)
        std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ".%" PRId64, minutes, wholeSeconds % 60, tenths % 10);
    else
        std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ":%02" PRId64 ".%" PRId64, hours, minutes, wholeSeconds % 60, tenths % 10);
    return text;
}

}
