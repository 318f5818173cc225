#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/model/look/CanvasMeshGradient.h"
#include "app/render/backgrounds/BackgroundHarmony.h"
#include "app/render/backgrounds/ContentColorAnalyzer.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <QImage>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

// Solid and two-colour gradient backgrounds proposed from the content's colours.
namespace BackgroundRecommendationProvider {

inline constexpr std::size_t solidSlotCount = 8;
inline constexpr std::size_t gradientSlotCount = 8;

// One opaque colour for each of the first `count` of the eight colour slots, in slot order, hues from
// the keys and lightness kept away from `sourceL`; with 8 always 8 (which may repeat presets or each
// other).
std::vector<RGBAColor> buildSolids(const BackgroundHarmony::HarmonyKeys& keys, double sourceL, std::size_t count);
// The same for the eight two-colour gradient slots: the pair's mean lightness kept away from `sourceL`.
std::vector<std::array<RGBAColor, 2>> buildGradients(const BackgroundHarmony::HarmonyKeys& keys, double sourceL, std::size_t count);

// The content colour is `fallback` when there is one, else the palette's first colour; with neither
// there is nothing to propose. At most `count` of each.
std::vector<RGBAColor> makeRecommendations(const std::vector<RGBAColor>& palette, const std::optional<RGBAColor>& fallback, int count);
std::vector<std::array<RGBAColor, 2>> makeGradientRecommendations(const std::vector<RGBAColor>& palette, const std::optional<RGBAColor>& fallback, int count);

struct ImageRecommendations {
    std::vector<RGBAColor> solid;
    std::vector<std::array<RGBAColor, 2>> gradients;
    std::vector<CanvasMeshGradient> meshGradients;

    bool operator==(const ImageRecommendations&) const = default;
};

using ImageAnalyzer = std::function<ContentColorAnalyzer::ImageColorAnalysis(const QImage&, int maxColors)>;

// Solids, gradients and meshes for a picture, all at once; nothing at all for a count below 1. The
// palette asked of the analyser is at least 12 colours, so even a single proposal has hues to choose
// from, and a picture without countable colours falls back to its average.
ImageRecommendations imageRecommendations(const QImage&, int count, const ImageAnalyzer& analyze = ContentColorAnalyzer::analyze);
// The same, analysed on `pool`; `completion` runs on `executor`.
void makeImageRecommendations(QImage, int count, std::function<void(ImageRecommendations)> completion, MainExecutor& executor = MainExecutor::shared(),
    WorkerPool& pool = WorkerPool::shared());

}

}
