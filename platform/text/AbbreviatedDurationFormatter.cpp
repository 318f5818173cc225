#include "platform/text/AbbreviatedDurationFormatter.h"

#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrovane {

namespace {

constexpr long long secondsPerMinute = 60;
constexpr long long secondsPerHour = 3600;

}

long long AbbreviatedDurationFormatter::displayedSeconds(double seconds)
{
    // Checked before any conversion: a NaN or a huge value must never reach llround.
    if (!std::isfinite(seconds) || seconds < 1)
        return 1;
    if (seconds >= longestSeconds)
        return static_cast<long long>(longestSeconds);
    return std::max(1LL, std::llround(seconds));
}

std::string AbbreviatedDurationFormatter::text(double seconds)
{
    return text(seconds, Localizer::shared());
}

std::string AbbreviatedDurationFormatter::text(double seconds, const Localizer& localizer, Units allowed)
{
    const long long total = displayedSeconds(seconds);
    std::vector<std::pair<long long, std::string_view>> units;
    if (total < secondsPerMinute)
        units = { { total, "%llds" } };
    else if (total < secondsPerHour || allowed == Units::minutesSeconds)
        units = { { total / secondsPerMinute, "%lldm" }, { total % secondsPerMinute, "%llds" } };
    else
        units = { { total / secondsPerHour, "%lldh" }, { total % secondsPerHour / secondsPerMinute, "%lldm" } };
    std::string text;
    for (const auto& [amount, format] : units) {
        if (amount == 0)
            continue;
        if (!text.empty())
            text += ' ';
        text += fillPlaceholders(localizer.localizedString(format), { std::to_string(amount) });
    }
    // Only a whole number of hours or minutes with nothing after it is left, never nothing at all.
    return text.empty() ? std::to_string(total) : text;
}

}
