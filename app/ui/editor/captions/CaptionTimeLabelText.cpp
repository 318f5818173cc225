#include "app/ui/editor/captions/CaptionTimeLabelText.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kestrovane {

namespace {

// The double nearest to the largest signed 64-bit integer divided by 1,000: the first refused value.
constexpr double firstRefusedSeconds = 9223372036854776.0;

}

std::string captionTimeLabel(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= firstRefusedSeconds)
        return "\u2014";
    const auto tenths = static_cast<std::int64_t>(std::floor(seconds * 10));
    const std::int64_t minutes = tenths / 600;
    const std::int64_t wholeSeconds = tenths / 10 - minutes * 60;
    char text[64];
    std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ".%" PRId64, minutes, wholeSeconds, tenths % 10);
    return text;
}

}
