#pragma once

#include "app/model/coding/RGBAColor.h"

#include <array>
#include <optional>
#include <vector>

namespace kestrovane {

// Solid and two-colour gradient backgrounds proposed from the content's colours.
namespace BackgroundRecommendationProvider {

inline constexpr std::size_t solidSlotCount = 8;
inline constexpr std::size_t gradientSlotCount = 8;

// The content colour is `fallback` when there is one, else the palette's first colour; with neither
// there is nothing to propose. At most `count` of each.
std::vector<RGBAColor> makeRecommendations(const std::vector<RGBAColor>& palette, const std::optional<RGBAColor>& fallback, int count);
std::vector<std::array<RGBAColor, 2>> makeGradientRecommendations(const std::vector<RGBAColor>& palette, const std::optional<RGBAColor>& fallback, int count);

}

}
