#include "app/render/backgrounds/MeshGradientRecommender.h"

#include "app/model/coding/SplitMix64.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace kestrovane::MeshGradientRecommender {

namespace {

constexpr double shiftThreshold = BackgroundHarmony::separationThreshold;
constexpr double shiftTarget = BackgroundHarmony::pushDistance;
constexpr double acceptableSeparation = BackgroundHarmony::acceptableSeparation;
constexpr double maximumNodeLightness = 0.98;
constexpr double baseChroma = 0.05;
constexpr std::uint64_t recipeSeedStep = 0x9E3779B97F4A7C15ull;

Range band(Placement placement)
{
    switch (placement) {
    case Placement::top:
        return { 0, 0.24 };
    case Placement::upperMid:
        return { 0.20, 0.48 };
    case Placement::mid:
        return { 0.34, 0.66 };
    case Placement::lowerMid:
        return { 0.52, 0.80 };
    case Placement::bottom:
        return { 0.74, 1.0 };
    }
    return { 0, 1 };
}

double wrappedDegrees(double degrees)
{
    const double wrapped = std::fmod(degrees, 360.0);
    return wrapped < 0 ? wrapped + 360 : wrapped;
}

Role neutral(Range l, Range c, Range w) { return { HueAnchor::neutral, 1, l, c, w, Placement::top, 0, 14, false }; }
Role neutrals(int count, Range l, Range c, Range w) { return { HueAnchor::neutral, count, l, c, w, Placement::top, 0, 14, false }; }
Role keyed(int count, Range l, Range c, Range w, Placement p, double jitter, double offset = 0) { return { HueAnchor::key, count, l, c, w, p, offset, jitter, true }; }
Role contrasting(int count, Range l, Range c, Range w, Placement p, double jitter = 20) { return { HueAnchor::contrast, count, l, c, w, p, 0, jitter, true }; }

std::vector<ToneRecipe> makeRecipes()
{
    using enum Placement;
    const Range paleNeutral { 0.02, 0.06 };
    return {
        { "airy", { neutrals(2, { 0.9, 0.97 }, paleNeutral, { 1.3, 1.6 }), keyed(2, { 0.68, 0.78 }, { 0.1, 0.13 }, { 1, 1.15 }, upperMid, 20), contrasting(1, { 0.52, 0.6 }, { 0.1, 0.14 }, { 1, 1.1 }, lowerMid) }, 0.24, 0.04 },
        { "vivid", { neutral({ 0.9, 0.97 }, paleNeutral, { 1.3, 1.6 }), keyed(2, { 0.6, 0.72 }, { 0.13, 0.17 }, { 1.05, 1.3 }, upperMid, 20), contrasting(1, { 0.4, 0.48 }, { 0.13, 0.17 }, { 1.05, 1.25 }, lowerMid), keyed(1, { 0.26, 0.34 }, { 0.1, 0.14 }, { 0.85, 1 }, bottom, 18) }, 0.18, 0.045 },
        { "duet", { keyed(2, { 0.58, 0.7 }, { 0.14, 0.18 }, { 1.05, 1.25 }, upperMid, 20), contrasting(2, { 0.5, 0.62 }, { 0.13, 0.17 }, { 1.05, 1.25 }, lowerMid), neutral({ 0.9, 0.97 }, paleNeutral, { 1.3, 1.6 }) }, 0.2, 0.04 },
        { "pastel", { keyed(3, { 0.78, 0.88 }, { 0.06, 0.09 }, { 1, 1.2 }, mid, 24), neutral({ 0.92, 0.97 }, paleNeutral, { 1.2, 1.4 }) }, 0.3, 0.03 },
        { "dusk", { keyed(2, { 0.48, 0.58 }, { 0.1, 0.14 }, { 1, 1.15 }, upperMid, 20), contrasting(1, { 0.42, 0.5 }, { 0.1, 0.14 }, { 1, 1.1 }, lowerMid), neutral({ 0.82, 0.9 }, paleNeutral, { 1.25, 1.5 }), keyed(1, { 0.28, 0.36 }, { 0.08, 0.12 }, { 0.85, 1 }, bottom, 18) }, 0.22, 0.045 },
        { "deep", { keyed(2, { 0.32, 0.42 }, { 0.11, 0.15 }, { 1.05, 1.2 }, mid, 20), contrasting(1, { 0.28, 0.36 }, { 0.11, 0.15 }, { 1, 1.15 }, lowerMid), neutral({ 0.66, 0.76 }, paleNeutral, { 1.2, 1.45 }) }, 0.18, 0.05 },
        { "analogous", { keyed(2, { 0.62, 0.74 }, { 0.1, 0.14 }, { 1, 1.15 }, upperMid, 12, 35), keyed(2, { 0.54, 0.64 }, { 0.1, 0.14 }, { 1, 1.15 }, lowerMid, 12, -25), neutral({ 0.9, 0.97 }, paleNeutral, { 1.3, 1.6 }) }, 0.26, 0.035 },
        { "counterpoint", { contrasting(2, { 0.52, 0.64 }, { 0.12, 0.16 }, { 1, 1.2 }, upperMid), keyed(1, { 0.56, 0.66 }, { 0.11, 0.15 }, { 1, 1.1 }, mid, 20), neutral({ 0.9, 0.97 }, paleNeutral, { 1.3, 1.6 }), keyed(1, { 0.28, 0.38 }, { 0.08, 0.12 }, { 0.85, 1 }, bottom, 18) }, 0.22, 0.04 },
        { "mist", { neutrals(2, { 0.9, 0.96 }, paleNeutral, { 1.3, 1.55 }), keyed(2, { 0.8, 0.88 }, { 0.05, 0.08 }, { 1, 1.15 }, mid, 22), contrasting(1, { 0.74, 0.82 }, { 0.05, 0.08 }, { 1, 1.1 }, lowerMid) }, 0.3, 0.03 },
        { "saturated", { keyed(2, { 0.62, 0.72 }, { 0.15, 0.18 }, { 1.1, 1.3 }, upperMid, 20), contrasting(2, { 0.54, 0.64 }, { 0.15, 0.18 }, { 1.1, 1.3 }, lowerMid), neutral({ 0.88, 0.95 }, paleNeutral, { 1.25, 1.5 }) }, 0.19, 0.045 },
        { "drift", { neutral({ 0.9, 0.97 }, paleNeutral, { 1.3, 1.6 }), keyed(1, { 0.66, 0.74 }, { 0.11, 0.14 }, { 1, 1.15 }, upperMid, 14), keyed(1, { 0.58, 0.66 }, { 0.11, 0.14 }, { 1, 1.15 }, mid, 12, 42), contrasting(1, { 0.52, 0.6 }, { 0.11, 0.14 }, { 1, 1.15 }, lowerMid) }, 0.24, 0.04 },
        { "night", { keyed(2, { 0.24, 0.34 }, { 0.1, 0.14 }, { 1.05, 1.2 }, mid, 20), contrasting(1, { 0.22, 0.3 }, { 0.1, 0.14 }, { 1, 1.15 }, upperMid), neutral({ 0.54, 0.64 }, paleNeutral, { 1.15, 1.4 }), keyed(1, { 0.16, 0.24 }, { 0.08, 0.12 }, { 0.9, 1.05 }, bottom, 18) }, 0.2, 0.05 },
        { "muted", { keyed(3, { 0.5, 0.6 }, { 0.07, 0.1 }, { 1, 1.15 }, mid, 26), neutral({ 0.8, 0.88 }, paleNeutral, { 1.2, 1.4 }) }, 0.28, 0.035 },
        { "monochrome", { neutral({ 0.82, 0.9 }, paleNeutral, { 1.35, 1.6 }), keyed(2, { 0.46, 0.56 }, { 0.12, 0.16 }, { 1, 1.2 }, upperMid, 20), keyed(1, { 0.4, 0.5 }, { 0.12, 0.16 }, { 1, 1.1 }, lowerMid, 12, 22), keyed(1, { 0.24, 0.32 }, { 0.1, 0.14 }, { 0.85, 1 }, bottom, 18) }, 0.22, 0.04 },
        { "accent", { neutral({ 0.84, 0.92 }, paleNeutral, { 1.25, 1.5 }), keyed(2, { 0.6, 0.7 }, { 0.07, 0.1 }, { 1, 1.15 }, mid, 20), contrasting(1, { 0.56, 0.64 }, { 0.15, 0.18 }, { 1.05, 1.2 }, lowerMid) }, 0.23, 0.04 },
    };
}

RGBAColor lchColor(double l, double c, double hueDegrees)
{
    const double radians = hueDegrees * std::numbers::pi / 180;
    return RGBAColor::fromOKLab({ l, c * std::cos(radians), c * std::sin(radians) }, 1);
}

}

const std::vector<ToneRecipe>& recipes()
{
    static const std::vector<ToneRecipe> list = makeRecipes();
    return list;
}

std::vector<CanvasMeshGradient> makeRecommendations(const ContentColorAnalyzer::ImageColorAnalysis& analysis)
{
    const BackgroundHarmony::HarmonyKeys keys = BackgroundHarmony::selectKeys(analysis.palette);
    const double sourceAverageL = analysis.averageColor ? analysis.averageColor->oklab().L : 0.5;
    std::vector<CanvasMeshGradient> meshes;
    for (std::size_t index = 0; index < recipes().size(); ++index)
        meshes.push_back(makeMesh(recipes()[index], index, keys, sourceAverageL));
    return meshes;
}

CanvasMeshGradient makeMesh(const ToneRecipe& recipe, std::size_t index, const BackgroundHarmony::HarmonyKeys& keys, double sourceAverageL)
{
    const auto roundedKeyHue = static_cast<std::uint64_t>(std::round(wrappedDegrees(keys.keyHue)));
    SplitMix64 random(roundedKeyHue ^ (static_cast<std::uint64_t>(index) * recipeSeedStep));
    CanvasMeshGradient mesh;
    mesh.seed = random.next();
    mesh.softness = recipe.softness;
    mesh.grain = recipe.grain;

    const double shift = separationShift(recipe, sourceAverageL);
    std::array<int, placementCount> counters {};
    double weightedLightness = 0;
    double totalWeight = 0;
    for (const Role& role : recipe.roles) {
        const double roleShift = role.shiftable ? shift : 0;
        const double lower = std::clamp(role.lRange.lower + roleShift, BackgroundHarmony::minimumLightness, maximumNodeLightness);
        const double upper = std::clamp(role.lRange.upper + roleShift, BackgroundHarmony::minimumLightness, maximumNodeLightness);
        const double anchorHue = role.anchor == HueAnchor::contrast ? keys.contrastHue : keys.keyHue;
        for (int n = 0; n < role.count; ++n) {
            const Position position = placePoint(role.placement, counters[static_cast<int>(role.placement)], mesh.nodes, random);
            const double l = lower + random.nextUnit() * (upper - lower);
            const double c = role.cRange.lower + random.nextUnit() * role.cRange.width();
            const double hue = wrappedDegrees(anchorHue + role.hueOffset - role.hueJitter + random.nextUnit() * 2 * role.hueJitter);
            const double weight = role.weightRange.lower + random.nextUnit() * role.weightRange.width();
            mesh.nodes.push_back({ position.x, position.y, lchColor(l, c, hue), weight });
            weightedLightness += weight * l;
            totalWeight += weight;
        }
    }
    const double meanLightness = totalWeight > 0 ? weightedLightness / totalWeight : 0.5;
    mesh.baseColor = lchColor(std::clamp(meanLightness, 0.1, 0.94), baseChroma, keys.keyHue);
    return mesh;
}

Position placePoint(Placement placement, int& counter, const std::vector<CanvasMeshGradient::Node>& existing, SplitMix64& random)
{
    const double left = counter % 2 == 0 ? 0.05 : 0.55;
    ++counter;
    const Range rows = band(placement);
    auto candidate = [&] {
        const double x = left + random.nextUnit() * 0.4;
        const double y = rows.lower + random.nextUnit() * rows.width();
        return Position { x, y };
    };
    auto isClear = [&](const Position& p) {
        return std::all_of(existing.begin(), existing.end(), [&](const auto& node) { return std::hypot(p.x - node.x, p.y - node.y) >= minimumNodeDistance; });
    };
    for (int attempt = 0; attempt < placementTries; ++attempt) {
        const Position p = candidate();
        if (isClear(p))
            return p;
    }
    return candidate();
}

double separationShift(const ToneRecipe& recipe, double sourceAverageL)
{
    double weighted = 0;
    double total = 0;
    for (const Role& role : recipe.roles) {
        if (!role.shiftable)
            continue;
        const double weight = role.count * role.weightRange.mid();
        weighted += weight * role.lRange.mid();
        total += weight;
    }
    if (total <= 0)
        return 0;
    const double delta = weighted / total - sourceAverageL;
    if (std::abs(delta) >= shiftThreshold)
        return 0;
    double direction = delta > 0 ? 1 : -1;
    if (delta == 0)
        direction = sourceAverageL < 0.5 ? 1 : -1;
    const double shift = direction * (shiftTarget - std::abs(delta));
    const double achieved = achievedSeparation(recipe, sourceAverageL, shift);
    if (achieved >= acceptableSeparation)
        return shift;
    return achievedSeparation(recipe, sourceAverageL, -shift) > achieved ? -shift : shift;
}

double achievedSeparation(const ToneRecipe& recipe, double sourceAverageL, double shift)
{
    double weighted = 0;
    double total = 0;
    for (const Role& role : recipe.roles) {
        const double weight = role.count * role.weightRange.mid();
        weighted += weight * BackgroundHarmony::clampedLightness(role.lRange.mid() + (role.shiftable ? shift : 0));
        total += weight;
    }
    if (total <= 0)
        return 0;
    return std::abs(weighted / total - sourceAverageL);
}

}
