#include "app/render/backgrounds/BackgroundHarmony.h"
#include "app/render/backgrounds/BackgroundRecommendationProvider.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/MixedColorBackgroundSwatches.h"
#include "tests/support/NonFiniteNumbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kestrovane::mixedColorBackgroundSwatchesTests {
namespace {

using namespace MixedColorBackgroundSwatches;
using Kind = BackgroundSwatchCell::Kind;

constexpr RGBAColor clearColor { 0, 0, 0, 0 };
constexpr RGBAColor red { 1, 0, 0, 1 };
constexpr RGBAColor teal { 0.1, 0.5, 0.5, 1 };
constexpr RGBAColor plum { 0.4, 0.1, 0.4, 1 };

CanvasMeshGradient meshNumber(int number)
{
    return { .nodes = { { .x = 0.5, .y = 0.5, .color = { 0.1 * (number % 10), 0.3, 0.6, 1 } } }, .baseColor = { 0.2, 0.2, 0.2, 1 }, .seed = std::uint64_t(number) };
}

TEST(MixedColorBackgroundSwatches, TheFixedTablesHoldThePresetsAndSuggestions)
{
    ASSERT_EQ(fixedSolidPresets().size(), 7u);
    EXPECT_EQ(fixedSolidPresets()[0], (RGBAColor { 1, 1, 1, 1 }));
    EXPECT_EQ(fixedSolidPresets()[6], (RGBAColor { 0.34, 0.52, 0.54, 1 }));
    ASSERT_EQ(fixedGradientPresets().size(), 7u);
    EXPECT_EQ(fixedGradientPresets()[0], (Gradient { { 1, 1, 1, 1 }, { 0, 0, 0, 1 } }));
    EXPECT_EQ(fixedGradientPresets()[1], (Gradient { { 0.18, 0.22, 0.45, 1 }, { 0.35, 0.4, 0.65, 1 } })) << "midnight";
    EXPECT_EQ(fixedGradientPresets()[6], (Gradient { { 0.52, 0.28, 0.65, 1 }, { 0.2, 0.45, 0.55, 1 } })) << "neon";
    ASSERT_EQ(fallbackSolidSuggestions().size(), 8u);
    EXPECT_EQ(fallbackSolidSuggestions()[7], (RGBAColor { 0.47, 0.26, 0.42, 1 }));
    ASSERT_EQ(fallbackGradientSuggestions().size(), 8u);
    EXPECT_EQ(fallbackGradientSuggestions()[3], (Gradient { { 0.42, 0.3, 0.58, 1 }, { 0.18, 0.42, 0.45, 1 } }));
    EXPECT_EQ(&fixedSolidPresets(), &fixedSolidPresets()) << "made once";
}

TEST(MixedColorBackgroundSwatches, TheUniqueFillTakesPrimaryThenFallbackThenSuggestionsSkippingExcludedAndRepeats)
{
    const auto& suggestions = fallbackSolidSuggestions();
    struct Case {
        const char* name;
        std::vector<RGBAColor> primary;
        std::vector<RGBAColor> fallback;
        std::vector<RGBAColor> excluding;
        int maxCount;
        std::vector<RGBAColor> expected;
    };
    const std::vector<Case> cases {
        { "repeats once", { red, red, teal }, { teal, plum }, {}, 3, { red, teal, plum } },
        { "presets left out", { red, fixedSolidPresets()[2] }, {}, fixedSolidPresets(), 2, { red, suggestions[0] } },
        { "the clear colour only when excluded", { clearColor, red }, {}, { clearColor }, 1, { red } },
        { "the clear colour kept otherwise", { clearColor, red }, {}, {}, 1, { clearColor } },
        { "a count of 0", { red }, { teal }, {}, 0, {} },
        { "a negative count", { red }, { teal }, {}, -3, {} },
        { "no top-up when full", { red, teal }, { plum }, {}, 2, { red, teal } },
        { "topped up only when short", {}, {}, {}, 2, { suggestions[0], suggestions[1] } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(filledUniqueColors(testCase.primary, testCase.fallback, testCase.excluding, testCase.maxCount), testCase.expected);
    }
    const RGBAColor notANumber { test::notANumber, 0, 0, 1 };
    const auto withNaN = filledUniqueColors({ notANumber, notANumber }, {}, { notANumber }, 2);
    ASSERT_EQ(withNaN.size(), 2u) << "a NaN equals nothing, not even itself";
    EXPECT_TRUE(std::isnan(withNaN[0].r) && std::isnan(withNaN[1].r));
    const Gradient one { red, teal };
    EXPECT_EQ(filledUniqueGradients({ one, one }, {}, { fixedGradientPresets()[0] }, 2), (std::vector<Gradient> { one, fallbackGradientSuggestions()[0] }));
    EXPECT_EQ(filledUniqueGradients({ fixedGradientPresets()[0] }, {}, fixedGradientPresets(), 1), (std::vector<Gradient> { fallbackGradientSuggestions()[0] }));
}

TEST(MixedColorBackgroundSwatches, WithoutRecommendationsTheDerivedTilesComeFromTheSelectionsHarmony)
{
    const Inputs inputs { .solidSelection = teal };
    const auto keys = BackgroundHarmony::selectKeys({ teal });
    const auto generated = BackgroundRecommendationProvider::buildSolids(keys, teal.oklab().L, 8);
    EXPECT_EQ(derivedSolidSwatches(inputs), filledUniqueColors({}, generated, fixedSolidPresets(), 8));
    EXPECT_EQ(derivedSolidSwatches(inputs).size(), 8u);

    // An empty gradient selection derives from the solid colour; one-colour recommendations are ignored.
    const Inputs fromSolid { .solidSelection = teal, .gradientRecommendations = { { red } } };
    const Inputs fromGradient { .solidSelection = plum, .gradientSelection = { teal, red } };
    EXPECT_EQ(derivedGradientSwatches(fromSolid), derivedGradientSwatches(fromGradient));
    for (const auto& gradient : derivedGradientSwatches(fromSolid)) {
        EXPECT_EQ(gradient.size(), 2u);
        EXPECT_EQ(std::ranges::count(fixedGradientPresets(), gradient), 0);
    }
    const Inputs recommended { .solidSelection = teal, .gradientRecommendations = { { red, plum }, { red } } };
    EXPECT_EQ(derivedGradientSwatches(recommended).front(), (Gradient { red, plum }));
}

TEST(MixedColorBackgroundSwatches, TheCellListsNameTheirTilesByGroupAndStopAtFifteen)
{
    Inputs inputs { .solidSelection = teal };
    EXPECT_TRUE(meshCells(inputs).empty());
    const auto gradients = gradientCells(inputs);
    ASSERT_EQ(gradients.size(), 15u);
    EXPECT_EQ(gradients[0].identifier, "colorBackground_gradient_derived_0");
    EXPECT_EQ(gradients[7].identifier, "colorBackground_gradient_derived_7");
    EXPECT_EQ(gradients[8].identifier, "colorBackground_gradient_preset_0");
    EXPECT_EQ(gradients[14].identifier, "colorBackground_gradient_preset_6");
    EXPECT_EQ(gradients[14].label, "Gradient background");

    for (int number = 0; number < 20; ++number)
        inputs.meshRecommendations.push_back(meshNumber(number));
    const auto meshes = meshCells(inputs);
    ASSERT_EQ(meshes.size(), 15u);
    EXPECT_EQ(meshes.front().identifier, "colorBackground_mesh_0");
    EXPECT_EQ(meshes.back().identifier, "colorBackground_mesh_14");
    EXPECT_EQ(meshes.back().id, "mesh_14");
    EXPECT_EQ(meshes.back().label, "Mesh gradient background");

    const auto solids = solidCells(inputs);
    ASSERT_EQ(solids.size(), 15u);
    EXPECT_EQ(solids.front().identifier, "colorBackground_solid_derived_0");
    EXPECT_EQ(solids.back().identifier, "colorBackground_solid_preset_6");
    inputs.showsTransparentOption = true;
    const auto withTransparent = solidCells(inputs);
    ASSERT_EQ(withTransparent.size(), 15u);
    EXPECT_EQ(withTransparent.front().identifier, "colorBackground_solid_transparent");
    EXPECT_EQ(withTransparent.front().kind, Kind::transparent);
    EXPECT_EQ(withTransparent.front().label, "Transparent");
    EXPECT_EQ(withTransparent[1].identifier, "colorBackground_solid_derived_0");
    EXPECT_EQ(withTransparent.back().identifier, "colorBackground_solid_preset_5") << "the last preset drops out";
    EXPECT_EQ(withTransparent[1].label, "Solid background color");
}

TEST(MixedColorBackgroundSwatches, ASectionBeyondEightCellsCollapsesToSevenAndShowMore)
{
    const auto cellsOf = [](std::size_t count) {
        std::vector<BackgroundSwatchCell> cells;
        for (std::size_t index = 0; index < count; ++index)
            cells.push_back({ .id = "solid_preset_" + std::to_string(index), .identifier = "tile" + std::to_string(index) });
        return cells;
    };
    EXPECT_EQ(collapsibleCells(cellsOf(8), false, "solid").size(), 8u);
    EXPECT_EQ(collapsibleCells(cellsOf(8), true, "solid").size(), 8u) << "nothing to expand";
    const auto collapsed = collapsibleCells(cellsOf(9), false, "gradient");
    ASSERT_EQ(collapsed.size(), 8u);
    EXPECT_EQ(collapsed[6].identifier, "tile6");
    EXPECT_EQ(collapsed[7].kind, Kind::expand);
    EXPECT_EQ(collapsed[7].identifier, "colorBackground_expand_gradient");
    EXPECT_EQ(collapsed[7].label, "Show more");
    EXPECT_EQ(collapsed[7].systemImage, "ellipsis");
    const auto expanded = collapsibleCells(cellsOf(9), true, "gradient");
    ASSERT_EQ(expanded.size(), 10u);
    EXPECT_EQ(expanded[8].identifier, "tile8");
    EXPECT_EQ(expanded[9].kind, Kind::collapse);
    EXPECT_EQ(expanded[9].identifier, "colorBackground_collapse_gradient");
    EXPECT_EQ(expanded[9].label, "Show less");
    EXPECT_EQ(expanded[9].systemImage, "chevron.up");
    EXPECT_EQ(expanded[9].id, collapsed[7].id) << "one tile turns from one into the other";
    EXPECT_EQ(collapsibleCells(cellsOf(15), true, "mesh").size(), 16u) << "two rows of eight at most";
    EXPECT_FALSE(expanded[9].isSelected);
}

TEST(MixedColorBackgroundSwatches, OnlyTheActiveModesTilesAreSelected)
{
    const auto selected = [](const std::vector<BackgroundSwatchCell>& cells) {
        std::vector<std::string> names;
        for (const auto& cell : cells) {
            if (cell.isSelected)
                names.push_back(cell.identifier);
        }
        return names;
    };
    Inputs inputs { .solidSelection = clearColor, .showsTransparentOption = true, .activeMode = CanvasBackgroundMode::solid };
    EXPECT_EQ(selected(solidCells(inputs)), std::vector<std::string> { "colorBackground_solid_transparent" });
    inputs.showsTransparentOption = false;
    EXPECT_TRUE(selected(solidCells(inputs)).empty());
    inputs.solidSelection = fixedSolidPresets()[3];
    EXPECT_EQ(selected(solidCells(inputs)), std::vector<std::string> { "colorBackground_solid_preset_3" });
    inputs.gradientSelection = fixedGradientPresets()[2];
    EXPECT_TRUE(selected(gradientCells(inputs)).empty()) << "solid mode";
    for (const auto mode : { CanvasBackgroundMode::preset, CanvasBackgroundMode::image }) {
        inputs.activeMode = mode;
        EXPECT_TRUE(selected(solidCells(inputs)).empty());
        EXPECT_TRUE(selected(gradientCells(inputs)).empty());
    }
    inputs.activeMode = CanvasBackgroundMode::gradient;
    EXPECT_EQ(selected(gradientCells(inputs)), std::vector<std::string> { "colorBackground_gradient_preset_2" });
    inputs.activeMode = CanvasBackgroundMode::meshGradient;
    inputs.meshRecommendations = { meshNumber(1), meshNumber(2) };
    EXPECT_TRUE(selected(meshCells(inputs)).empty()) << "no mesh selection";
    inputs.meshSelection = meshNumber(2);
    EXPECT_EQ(selected(meshCells(inputs)), std::vector<std::string> { "colorBackground_mesh_1" });
    EXPECT_EQ(customPreferredMode(CanvasBackgroundMode::solid), ColorBackgroundPickerMode::solid);
    for (const auto mode : { CanvasBackgroundMode::preset, CanvasBackgroundMode::image, CanvasBackgroundMode::gradient, CanvasBackgroundMode::meshGradient })
        EXPECT_EQ(customPreferredMode(mode), ColorBackgroundPickerMode::gradient);
}

}
}
