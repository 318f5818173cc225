#include "app/ui/editor/inspector/BorderColorSwatch.h"

#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorTexts.h"

#include <cmath>

namespace kestrovane {

const std::array<BorderColorSwatch, 5>& BorderColorSwatch::palette()
{
    static constexpr std::array<BorderColorSwatch, 5> swatches { {
        { "white", "borderColor.white", { 1.0, 1.0, 1.0, 1.0 } },
        { "silver", "borderColor.silver", { 0.72, 0.72, 0.74, 1.0 } },
        { "graphite", "borderColor.graphite", { 0.34, 0.34, 0.36, 1.0 } },
        { "black", "borderColor.black", { 0.08, 0.08, 0.09, 1.0 } },
        { "accent", "borderColor.accent", { 0.29, 0.45, 0.86, 1.0 } },
    } };
    return swatches;
}

bool BorderColorSwatch::matches(const RGBAColor& color) const
{
    const RGBAColor shown = color.normalized();
    return std::abs(shown.r - this->color.r) < matchTolerance && std::abs(shown.g - this->color.g) < matchTolerance
        && std::abs(shown.b - this->color.b) < matchTolerance;
}

const BorderColorSwatch* BorderColorSwatch::matching(const RGBAColor& color)
{
    for (const BorderColorSwatch& swatch : palette()) {
        if (swatch.matches(color))
            return &swatch;
    }
    return nullptr;
}

std::string BorderColorSwatch::label(const RGBAColor& color)
{
    const BorderColorSwatch* swatch = matching(color);
    return inspectorText(swatch ? swatch->labelKey : "Custom");
}

std::optional<RGBAColor> BorderColorSwatch::choosing(const RGBAColor& chosen, const RGBAColor& current)
{
    // The blend as shown: a stored alpha that is not a number reads as its normalised value.
    const double shownAlpha = current.normalized().a;
    const double blend = shownAlpha > 0 ? shownAlpha : defaultBlend;
    const RGBAColor result { chosen.r, chosen.g, chosen.b, blend };
    if (result.r == current.r && result.g == current.g && result.b == current.b && result.a == current.a)
        return std::nullopt;
    return result;
}

}
