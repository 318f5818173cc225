#include "app/ui/kit/DesignSystem/Components/Swatches/MixedColorBackgroundSwatches.h"

#include "app/render/backgrounds/BackgroundHarmony.h"
#include "app/render/backgrounds/BackgroundRecommendationProvider.h"
#include "platform/json/EnumRawValues.h"

#include <algorithm>
#include <string>

namespace kestrovane::MixedColorBackgroundSwatches {

namespace {

constexpr RGBAColor clearColor { 0, 0, 0, 0 };

template<typename Item>
void fillUnique(std::vector<Item>& result, const std::vector<Item>& candidates, const std::vector<Item>& excluding, std::size_t maxCount)
{
    for (const Item& candidate : candidates) {
        if (result.size() >= maxCount)
            return;
        if (std::ranges::find(excluding, candidate) != excluding.end() || std::ranges::find(result, candidate) != result.end())
            continue;
        result.push_back(candidate);
    }
}

template<typename Item>
std::vector<Item> filledUnique(const std::vector<Item>& primary, const std::vector<Item>& fallback, const std::vector<Item>& suggestions,
    const std::vector<Item>& excluding, int maxCount)
{
    std::vector<Item> result;
    if (maxCount <= 0)
        return result;
    const auto count = static_cast<std::size_t>(maxCount);
    result.reserve(std::min<std::size_t>(count, 16));
    for (const auto* candidates : { &primary, &fallback, &suggestions })
        fillUnique(result, *candidates, excluding, count);
    return result;
}

struct Harmony {
    BackgroundHarmony::HarmonyKeys keys;
    double sourceL = 0;
};

Harmony harmonyOf(const RGBAColor& base)
{
    return { BackgroundHarmony::selectKeys({ base }), base.oklab().L };
}

std::string indexed(std::string_view prefix, std::size_t index)
{
    return std::string(prefix) + std::to_string(index);
}

void cutToMaximum(std::vector<BackgroundSwatchCell>& cells)
{
    if (cells.size() > maximumCells)
        cells.resize(maximumCells);
}

}

const std::vector<RGBAColor>& fixedSolidPresets()
{
    static const std::vector<RGBAColor> presets { { 1.0, 1.0, 1.0, 1 }, { 0.0, 0.0, 0.0, 1 }, { 0.29, 0.35, 0.62, 1 }, { 0.63, 0.56, 0.24, 1 },
        { 0.41, 0.14, 0.2, 1 }, { 0.38, 0.62, 0.32, 1 }, { 0.34, 0.52, 0.54, 1 } };
    return presets;
}

const std::vector<Gradient>& fixedGradientPresets()
{
    static const std::vector<Gradient> presets = [] {
        std::vector<Gradient> gradients { { { 1.0, 1.0, 1.0, 1 }, { 0.0, 0.0, 0.0, 1 } } };
        for (const CanvasGradientPreset preset : allCases<CanvasGradientPreset>())
            gradients.push_back(canvasGradientPresetColors(preset));
        return gradients;
    }();
    return presets;
}

const std::vector<RGBAColor>& fallbackSolidSuggestions()
{
    static const std::vector<RGBAColor> suggestions { { 0.23, 0.34, 0.55, 1 }, { 0.53, 0.52, 0.36, 1 }, { 0.35, 0.35, 0.24, 1 }, { 0.54, 0.3, 0.22, 1 },
        { 0.31, 0.48, 0.25, 1 }, { 0.35, 0.53, 0.55, 1 }, { 0.32, 0.38, 0.64, 1 }, { 0.47, 0.26, 0.42, 1 } };
    return suggestions;
}

const std::vector<Gradient>& fallbackGradientSuggestions()
{
    static const std::vector<Gradient> suggestions {
        { { 0.24, 0.34, 0.58, 1 }, { 0.16, 0.2, 0.34, 1 } },
        { { 0.58, 0.38, 0.25, 1 }, { 0.34, 0.2, 0.28, 1 } },
        { { 0.26, 0.5, 0.48, 1 }, { 0.2, 0.28, 0.44, 1 } },
        { { 0.42, 0.3, 0.58, 1 }, { 0.18, 0.42, 0.45, 1 } },
        { { 0.54, 0.5, 0.32, 1 }, { 0.28, 0.34, 0.22, 1 } },
        { { 0.56, 0.28, 0.28, 1 }, { 0.3, 0.18, 0.32, 1 } },
        { { 0.42, 0.48, 0.58, 1 }, { 0.24, 0.24, 0.28, 1 } },
        { { 0.3, 0.42, 0.3, 1 }, { 0.18, 0.24, 0.2, 1 } },
    };
    return suggestions;
}

std::vector<RGBAColor> filledUniqueColors(const std::vector<RGBAColor>& primary, const std::vector<RGBAColor>& fallback,
    const std::vector<RGBAColor>& excluding, int maxCount)
{
    return filledUnique(primary, fallback, fallbackSolidSuggestions(), excluding, maxCount);
}

std::vector<Gradient> filledUniqueGradients(const std::vector<Gradient>& primary, const std::vector<Gradient>& fallback,
    const std::vector<Gradient>& excluding, int maxCount)
{
    return filledUnique(primary, fallback, fallbackGradientSuggestions(), excluding, maxCount);
}

std::vector<RGBAColor> derivedSolidSwatches(const Inputs& inputs)
{
    const Harmony harmony = harmonyOf(inputs.solidSelection);
    const std::vector<RGBAColor> generated = BackgroundRecommendationProvider::buildSolids(harmony.keys, harmony.sourceL, derivedCount);
    if (!inputs.showsTransparentOption)
        return filledUniqueColors(inputs.solidRecommendations, generated, fixedSolidPresets(), derivedCount);
    std::vector<RGBAColor> excluded { clearColor };
    excluded.insert(excluded.end(), fixedSolidPresets().begin(), fixedSolidPresets().end());
    return filledUniqueColors(inputs.solidRecommendations, generated, excluded, derivedCount);
}

std::vector<Gradient> derivedGradientSwatches(const Inputs& inputs)
{
    std::vector<Gradient> primary;
    for (const Gradient& recommendation : inputs.gradientRecommendations) {
        if (recommendation.size() >= 2)
            primary.push_back(recommendation);
    }
    const RGBAColor base = inputs.gradientSelection.empty() ? inputs.solidSelection : inputs.gradientSelection.front();
    const Harmony harmony = harmonyOf(base);
    std::vector<Gradient> generated;
    for (const auto& [start, end] : BackgroundRecommendationProvider::buildGradients(harmony.keys, harmony.sourceL, derivedCount))
        generated.push_back({ start, end });
    return filledUniqueGradients(primary, generated, fixedGradientPresets(), derivedCount);
}

std::vector<BackgroundSwatchCell> meshCells(const Inputs& inputs)
{
    std::vector<BackgroundSwatchCell> cells;
    const std::size_t shown = std::min(inputs.meshRecommendations.size(), maximumCells);
    for (std::size_t index = 0; index < shown; ++index) {
        const CanvasMeshGradient& mesh = inputs.meshRecommendations[index];
        cells.push_back({ .id = indexed("mesh_", index),
            .kind = BackgroundSwatchCell::Kind::mesh,
            .identifier = indexed("colorBackground_mesh_", index),
            .label = "Mesh gradient background",
            .isSelected = inputs.activeMode == CanvasBackgroundMode::meshGradient && inputs.meshSelection && *inputs.meshSelection == mesh,
            .mesh = mesh });
    }
    return cells;
}

std::vector<BackgroundSwatchCell> gradientCells(const Inputs& inputs)
{
    std::vector<BackgroundSwatchCell> cells;
    const auto add = [&](const std::vector<Gradient>& gradients, std::string_view idPrefix, std::string_view identifierPrefix) {
        for (std::size_t index = 0; index < gradients.size(); ++index) {
            cells.push_back({ .id = indexed(idPrefix, index),
                .kind = BackgroundSwatchCell::Kind::gradient,
                .identifier = indexed(identifierPrefix, index),
                .label = "Gradient background",
                .isSelected = inputs.activeMode == CanvasBackgroundMode::gradient && inputs.gradientSelection == gradients[index],
                .colors = gradients[index] });
        }
    };
    add(derivedGradientSwatches(inputs), "gradient_derived_", "colorBackground_gradient_derived_");
    add(fixedGradientPresets(), "gradient_preset_", "colorBackground_gradient_preset_");
    cutToMaximum(cells);
    return cells;
}

std::vector<BackgroundSwatchCell> solidCells(const Inputs& inputs)
{
    std::vector<BackgroundSwatchCell> cells;
    const bool solid = inputs.activeMode == CanvasBackgroundMode::solid;
    if (inputs.showsTransparentOption) {
        cells.push_back({ .id = "solid_transparent",
            .kind = BackgroundSwatchCell::Kind::transparent,
            .identifier = "colorBackground_solid_transparent",
            .label = "Transparent",
            .isSelected = solid && inputs.solidSelection == clearColor,
            .color = clearColor });
    }
    const auto add = [&](const std::vector<RGBAColor>& colors, std::string_view idPrefix, std::string_view identifierPrefix) {
        for (std::size_t index = 0; index < colors.size(); ++index) {
            cells.push_back({ .id = indexed(idPrefix, index),
                .kind = BackgroundSwatchCell::Kind::solid,
                .identifier = indexed(identifierPrefix, index),
                .label = "Solid background color",
                .isSelected = solid && inputs.solidSelection == colors[index],
                .color = colors[index] });
        }
    };
    add(derivedSolidSwatches(inputs), "solid_derived_", "colorBackground_solid_derived_");
    add(fixedSolidPresets(), "solid_preset_", "colorBackground_solid_preset_");
    cutToMaximum(cells);
    return cells;
}

std::vector<BackgroundSwatchCell> collapsibleCells(std::vector<BackgroundSwatchCell> cells, bool expanded, std::string_view section)
{
    if (cells.size() <= sectionColumns)
        return cells;
    if (!expanded) {
        cells.resize(sectionColumns - 1);
        cells.push_back({ .id = "toggle",
            .kind = BackgroundSwatchCell::Kind::expand,
            .identifier = "colorBackground_expand_" + std::string(section),
            .label = "Show more",
            .systemImage = "ellipsis" });
        return cells;
    }
    cells.push_back({ .id = "toggle",
        .kind = BackgroundSwatchCell::Kind::collapse,
        .identifier = "colorBackground_collapse_" + std::string(section),
        .label = "Show less",
        .systemImage = "chevron.up" });
    return cells;
}

ColorBackgroundPickerMode customPreferredMode(CanvasBackgroundMode activeMode)
{
    return activeMode == CanvasBackgroundMode::solid ? ColorBackgroundPickerMode::solid : ColorBackgroundPickerMode::gradient;
}

}
