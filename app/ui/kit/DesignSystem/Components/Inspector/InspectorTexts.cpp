#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorTexts.h"

#include "platform/text/FixedPointText.h"
#include "platform/text/Localizer.h"
#include "platform/text/NumberText.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kestrovane {

namespace {

struct InspectorDefaultText {
    std::string_view key;
    std::string_view text;
};

// The English texts of the dotted keys. Device and colour names are our own, generic words.
constexpr InspectorDefaultText inspectorDefaultTexts[] = {
    { "backgroundMode.color", "Color" },
    { "borderColor.accent", "Accent" },
    { "borderColor.black", "Black" },
    { "borderColor.graphite", "Graphite" },
    { "borderColor.silver", "Silver" },
    { "borderColor.white", "White" },
    { "deviceFrame.appearanceLabel", "Appearance" },
    { "deviceFrame.browser", "Browser" },
    { "deviceFrame.colorLabel", "Color" },
    { "deviceFrame.displayLabel", "Display" },
    { "deviceFrame.iPad", "Tablet" },
    { "deviceFrame.iPhone", "Phone" },
    { "deviceFrame.lookFlat", "Flat" },
    { "deviceFrame.lookRealistic", "Realistic" },
    { "deviceFrame.macBook", "Laptop" },
    { "deviceFrame.orientationLabel", "Orientation" },
    { "deviceFrame.orientationLandscape", "Landscape" },
    { "deviceFrame.orientationPortrait", "Portrait" },
    { "deviceFrame.styleLabel", "Style" },
    { "deviceFrame.typeBorder", "Border" },
    { "deviceFrame.typeMockup", "Mockup" },
    { "deviceFrame.typeNone", "None" },
    { "deviceFrameColor.black", "Black" },
    { "deviceFrameColor.blackTitanium", "Black Titanium" },
    { "deviceFrameColor.blue", "Blue" },
    { "deviceFrameColor.blueTitanium", "Blue Titanium" },
    { "deviceFrameColor.lavender", "Lavender" },
    { "deviceFrameColor.midnight", "Midnight" },
    { "deviceFrameColor.mistBlue", "Mist Blue" },
    { "deviceFrameColor.natural", "Natural" },
    { "deviceFrameColor.naturalTitanium", "Natural Titanium" },
    { "deviceFrameColor.purple", "Purple" },
    { "deviceFrameColor.sage", "Sage" },
    { "deviceFrameColor.silver", "Silver" },
    { "deviceFrameColor.skyBlue", "Sky Blue" },
    { "deviceFrameColor.spaceGray", "Dark Grey" },
    { "deviceFrameColor.starlight", "Cream" },
    { "deviceFrameColor.white", "White" },
    { "deviceFrameColor.whiteTitanium", "White Titanium" },
};

// Rounds halves away from zero; the values that are not numbers stay as they are.
double roundedToTenthsAwayFromZero(double value)
{
    return std::isfinite(value) ? std::round(value * 10) / 10 : value;
}

std::string filledNumberFormat(std::string_view formatKey, std::string_view placeholder, const std::string& number)
{
    std::string format = Localizer::shared().localizedString(formatKey);
    if (const auto at = format.find(placeholder); at != std::string::npos)
        format.replace(at, placeholder.size(), number);
    return format;
}

}

std::string inspectorText(std::string_view key)
{
    const auto found = std::ranges::find(inspectorDefaultTexts, key, &InspectorDefaultText::key);
    return found == std::end(inspectorDefaultTexts) ? Localizer::shared().localizedString(key) : Localizer::shared().localizedString(key, found->text);
}

std::string multiplierText(double value)
{
    return filledNumberFormat("%.1fx", "%.1f", fixedPointText(value, 1));
}

std::string wholePixelText(double value)
{
    return NumberText::whole(value) + " px";
}

std::string percentText(double value)
{
    return NumberText::whole(value * 100) + "%";
}

std::string borderWeightText(double width)
{
    const double tenths = roundedToTenthsAwayFromZero(width);
    if (std::isfinite(tenths) && tenths != std::trunc(tenths))
        return filledNumberFormat("%.1f px", "%.1f", fixedPointText(tenths, 1));
    return NumberText::whole(tenths) + " px";
}

}
