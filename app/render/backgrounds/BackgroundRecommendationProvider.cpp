#include "app/render/backgrounds/BackgroundRecommendationProvider.h"

#include "app/render/backgrounds/BackgroundHarmony.h"
#include "app/render/backgrounds/MeshGradientRecommender.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace kestrovane::BackgroundRecommendationProvider {

namespace {

using BackgroundHarmony::HarmonyKeys;

struct HueRef {
    enum class Kind { key, contrast, fixed };
    Kind kind = Kind::key;
    double degrees = 0; // the offset, or the hue itself when fixed

    double resolved(const HarmonyKeys& keys) const
    {
        double hue = degrees;
        if (kind == Kind::key)
            hue += keys.keyHue;
        else if (kind == Kind::contrast)
            hue += keys.contrastHue;
        hue = std::fmod(hue, 360.0);
        return hue < 0 ? hue + 360 : hue;
    }
};

constexpr HueRef key(double offset = 0) { return { HueRef::Kind::key, offset }; }
constexpr HueRef contrast(double offset = 0) { return { HueRef::Kind::contrast, offset }; }
constexpr HueRef fixed(double hue) { return { HueRef::Kind::fixed, hue }; }

struct ColorSlot {
    double l = 0;
    double c = 0;
    HueRef hue;
};

struct GradientSlot {
    ColorSlot start;
    ColorSlot end;
};

constexpr std::array<ColorSlot, solidSlotCount> solidSlots { {
    { 0.30, 0.09, key() },
    { 0.55, 0.10, key() },
    { 0.85, 0.06, key() },
    { 0.32, 0.09, contrast() },
    { 0.62, 0.08, contrast() },
    { 0.28, 0.02, fixed(70) },
    { 0.90, 0.015, fixed(250) },
    { 0.45, 0.05, key() },
} };

constexpr std::array<GradientSlot, gradientSlotCount> gradientSlots { {
    { { 0.72, 0.10, key() }, { 0.38, 0.12, key() } },
    { { 0.92, 0.03, key() }, { 0.75, 0.08, key() } },
    { { 0.68, 0.07, key() }, { 0.34, 0.08, contrast() } },
    { { 0.70, 0.10, contrast() }, { 0.36, 0.11, contrast() } },
    { { 0.70, 0.10, key(30) }, { 0.45, 0.11, key(-30) } },
    { { 0.35, 0.09, key() }, { 0.15, 0.04, key() } },
    { { 0.80, 0.03, fixed(70) }, { 0.30, 0.03, fixed(250) } },
    { { 0.80, 0.06, contrast() }, { 0.48, 0.08, key() } },
} };

RGBAColor slotColor(double lightness, const ColorSlot& slot, const HarmonyKeys& keys)
{
    const double radians = slot.hue.resolved(keys) * std::numbers::pi / 180;
    return RGBAColor::fromOKLab({ lightness, slot.c * std::cos(radians), slot.c * std::sin(radians) }, 1);
}

}

std::vector<RGBAColor> buildSolids(const HarmonyKeys& keys, double sourceL, std::size_t count)
{
    std::vector<RGBAColor> colors;
    for (std::size_t i = 0; i < std::min(count, solidSlots.size()); ++i)
        colors.push_back(slotColor(BackgroundHarmony::separatedLightness(solidSlots[i].l, sourceL), solidSlots[i], keys));
    return colors;
}

// Both ends move together, so a gradient keeps its own contrast unless a limit flattens one end.
std::vector<std::array<RGBAColor, 2>> buildGradients(const HarmonyKeys& keys, double sourceL, std::size_t count)
{
    std::vector<std::array<RGBAColor, 2>> gradients;
    for (std::size_t i = 0; i < std::min(count, gradientSlots.size()); ++i) {
        const GradientSlot& slot = gradientSlots[i];
        const double mid = (slot.start.l + slot.end.l) / 2;
        const double shift = BackgroundHarmony::separatedLightness(mid, sourceL) - mid;
        gradients.push_back({ slotColor(BackgroundHarmony::clampedLightness(slot.start.l + shift), slot.start, keys),
            slotColor(BackgroundHarmony::clampedLightness(slot.end.l + shift), slot.end, keys) });
    }
    return gradients;
}

namespace {

struct Basis {
    HarmonyKeys keys;
    double sourceL = 0;
};

std::optional<Basis> basisFor(const std::vector<RGBAColor>& palette, const std::optional<RGBAColor>& fallback)
{
    if (!fallback && palette.empty())
        return std::nullopt;
    const RGBAColor content = fallback ? *fallback : palette.front();
    const std::vector<RGBAColor> colors = palette.empty() ? std::vector<RGBAColor> { *fallback } : palette;
    return Basis { BackgroundHarmony::selectKeys(colors), content.oklab().L };
}

}

std::vector<RGBAColor> makeRecommendations(const std::vector<RGBAColor>& palette, const std::optional<RGBAColor>& fallback, int count)
{
    auto basis = count < 1 ? std::nullopt : basisFor(palette, fallback);
    if (!basis)
        return {};
    return buildSolids(basis->keys, basis->sourceL, static_cast<std::size_t>(count));
}

std::vector<std::array<RGBAColor, 2>> makeGradientRecommendations(const std::vector<RGBAColor>& palette, const std::optional<RGBAColor>& fallback, int count)
{
    auto basis = count < 1 ? std::nullopt : basisFor(palette, fallback);
    if (!basis)
        return {};
    return buildGradients(basis->keys, basis->sourceL, static_cast<std::size_t>(count));
}

ImageRecommendations imageRecommendations(const QImage& image, int count, const ImageAnalyzer& analyze)
{
    if (count < 1)
        return {};
    ContentColorAnalyzer::ImageColorAnalysis analysis = analyze(image, static_cast<int>(std::clamp(3LL * count, 12LL, static_cast<long long>(INT_MAX))));
    if (analysis.palette.empty() && analysis.averageColor)
        analysis.palette = { *analysis.averageColor };
    return {
        makeRecommendations(analysis.palette, analysis.averageColor, count),
        makeGradientRecommendations(analysis.palette, analysis.averageColor, count),
        MeshGradientRecommender::makeRecommendations(analysis),
    };
}

void makeImageRecommendations(QImage image, int count, std::function<void(ImageRecommendations)> completion, MainExecutor& executor, WorkerPool& pool)
{
    pool.submit([image = std::move(image), count, completion = std::move(completion), &executor]() mutable {
        ImageRecommendations recommendations = imageRecommendations(image, count);
        executor.post([completion = std::move(completion), recommendations = std::move(recommendations)] { completion(recommendations); });
    });
}

}
