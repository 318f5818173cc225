#pragma once

#include "app/model/look/CanvasBackground.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/ColorBackgroundPickerMode.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/BackgroundSwatchCell.h"

#include <string_view>
#include <vector>

// What the colour background grid shows, apart from any widget: its four fixed tables, the derived
// solids and gradients, and the tiles of each section. Everything is computed from the inputs each time
// the grid is drawn; only the tables are kept, made once for the process.
namespace kestrovane::MixedColorBackgroundSwatches {

using Gradient = std::vector<RGBAColor>;

const std::vector<RGBAColor>& fixedSolidPresets();
const std::vector<Gradient>& fixedGradientPresets();
const std::vector<RGBAColor>& fallbackSolidSuggestions();
const std::vector<Gradient>& fallbackGradientSuggestions();

// Up to maxCount items: primary, then fallback, then the kind's suggestion table, each in order,
// skipping what is excluded and what is already taken; exact equality. Nothing for a count of 0 or less.
std::vector<RGBAColor> filledUniqueColors(const std::vector<RGBAColor>& primary, const std::vector<RGBAColor>& fallback,
    const std::vector<RGBAColor>& excluding, int maxCount);
std::vector<Gradient> filledUniqueGradients(const std::vector<Gradient>& primary, const std::vector<Gradient>& fallback,
    const std::vector<Gradient>& excluding, int maxCount);

// What the grid is given besides its bindings.
struct Inputs {
    RGBAColor solidSelection;
    Gradient gradientSelection;
    std::vector<RGBAColor> solidRecommendations;
    std::vector<Gradient> gradientRecommendations;
    bool showsTransparentOption = false;
    CanvasBackgroundMode activeMode = CanvasBackgroundMode::solid;
    std::vector<CanvasMeshGradient> meshRecommendations;
    std::optional<CanvasMeshGradient> meshSelection;
};

inline constexpr int derivedCount = 8;
inline constexpr std::size_t sectionColumns = 8;
inline constexpr std::size_t maximumCells = 15;

// Recommendations first, topped up from the selection's own harmony and then the suggestions; never a
// preset (nor the clear colour while transparent is offered).
std::vector<RGBAColor> derivedSolidSwatches(const Inputs&);
// Recommendations of two colours or more first, topped up from the first gradient colour (else the
// solid colour) and then the suggestions; never a preset.
std::vector<Gradient> derivedGradientSwatches(const Inputs&);

// The tiles of each section before collapsing: at most 15 each.
std::vector<BackgroundSwatchCell> meshCells(const Inputs&);
std::vector<BackgroundSwatchCell> gradientCells(const Inputs&);
std::vector<BackgroundSwatchCell> solidCells(const Inputs&);
// A section as shown: up to 8 cells all; more, collapsed, the first 7 and the "Show more" tile;
// expanded, all and the "Show less" tile.
std::vector<BackgroundSwatchCell> collapsibleCells(std::vector<BackgroundSwatchCell>, bool expanded, std::string_view section);

// The editor the Custom row's picker opens on.
ColorBackgroundPickerMode customPreferredMode(CanvasBackgroundMode activeMode);

}
