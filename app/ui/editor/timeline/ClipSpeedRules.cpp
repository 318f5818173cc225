#include "app/ui/editor/timeline/ClipSpeedRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace kestrovane::ClipSpeedRules {

std::string speedText(double speed)
{
    // to_chars never consults the locale, unlike printf under a decimal comma.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, speed, std::chars_format::fixed, 1);
    std::string text(buffer, result.ec == std::errc {} ? result.ptr : buffer);
    return text + "x";
}

double normalisedSpeed(double speed)
{
    if (!std::isfinite(speed) || speed <= minimumSpeed)
        return minimumSpeed;
    const double steps = std::round((std::min(speed, maximumSpeed) - minimumSpeed) / sliderStep);
    // (10 + r) / 10 is one correctly rounded division, so it lands on the double nearest each grid
    // value; 1 + 0.1 × r would be one ulp off for many of them.
    return (10 + steps) / 10;
}

const std::vector<double>& presets()
{
    static const std::vector<double> values { 1, 1.5, 2, 3, 4, 6, 8 };
    return values;
}

double detentedSpeed(double speed, double reach)
{
    std::optional<double> nearest;
    for (const double preset : presets())
        if (std::abs(preset - speed) <= reach && (!nearest || std::abs(preset - speed) < std::abs(*nearest - speed)))
            nearest = preset;
    return nearest.value_or(speed);
}

MenuChoices menuChoices(double selectedSpeed)
{
    const auto& list = presets();
    const auto near = std::find_if(list.begin(), list.end(), [&](double preset) { return std::abs(preset - selectedSpeed) < presetMatchDistance; });
    if (near != list.end())
        return { list, *near };
    MenuChoices result { list, selectedSpeed };
    if (std::isfinite(selectedSpeed))
        result.choices.insert(std::upper_bound(result.choices.begin(), result.choices.end(), selectedSpeed), selectedSpeed);
    return result;
}

}
