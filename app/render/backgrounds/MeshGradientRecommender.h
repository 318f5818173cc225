#pragma once

#include "app/model/look/CanvasMeshGradient.h"
#include "app/render/backgrounds/BackgroundHarmony.h"
#include "app/render/backgrounds/ContentColorAnalyzer.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace kestrovane {

class SplitMix64;

// Fifteen mesh-gradient backgrounds for a piece of content, one per tone recipe. The content enters
// only through its key and contrast hues and its average lightness, and every draw comes from a
// generator seeded by the key hue and the recipe, so the same content always gets the same meshes.
namespace MeshGradientRecommender {

enum class HueAnchor { key, contrast, neutral };
enum class Placement { top, upperMid, mid, lowerMid, bottom };

struct Range {
    double lower = 0;
    double upper = 0;

    constexpr double mid() const { return (lower + upper) / 2; }
    constexpr double width() const { return upper - lower; }
};

struct Role {
    HueAnchor anchor = HueAnchor::key;
    int count = 0;
    Range lRange;
    Range cRange;
    Range weightRange;
    Placement placement = Placement::mid;
    double hueOffset = 0;
    double hueJitter = 0;
    bool shiftable = false;
};

struct ToneRecipe {
    std::string_view name;
    std::vector<Role> roles;
    double softness = 0;
    double grain = 0;
};

struct Position {
    double x = 0;
    double y = 0;
};

inline constexpr std::size_t recipeCount = 15;
inline constexpr int placementCount = 5;
inline constexpr int placementTries = 12;
inline constexpr double minimumNodeDistance = 0.22;

const std::vector<ToneRecipe>& recipes();

// In recipe order; a missing average counts as lightness 0.5.
std::vector<CanvasMeshGradient> makeRecommendations(const ContentColorAnalyzer::ImageColorAnalysis&);

CanvasMeshGradient makeMesh(const ToneRecipe&, std::size_t index, const BackgroundHarmony::HarmonyKeys&, double sourceAverageL);
// Where the next node of a placement goes: left and right halves in turn, kept apart from the nodes
// already placed when a few tries allow it, else the last try as it is.
Position placePoint(Placement, int& counter, const std::vector<CanvasMeshGradient::Node>& existing, SplitMix64&);
// How far the shiftable roles' lightness moves so the mesh stands clearly apart from the content.
double separationShift(const ToneRecipe&, double sourceAverageL);
double achievedSeparation(const ToneRecipe&, double sourceAverageL, double shift);

}

}
