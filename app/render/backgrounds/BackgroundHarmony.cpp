#include "app/render/backgrounds/BackgroundHarmony.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace kestrovane::BackgroundHarmony {

namespace {

constexpr double minimumChroma = 0.04;
constexpr double minimumContrastAngle = 55;
constexpr HarmonyKeys greyKeys { 250, 50 };

struct Candidate {
    double hue = 0;
    double weight = 0;
};

double angularDistance(double a, double b)
{
    const double d = std::abs(std::fmod(a, 360.0) - std::fmod(b, 360.0));
    return std::min(d, 360 - d);
}

// The heaviest candidate that passes `accept`; the earlier one wins a tie.
template<typename Accept>
std::optional<Candidate> heaviest(const std::vector<Candidate>& candidates, Accept accept)
{
    std::optional<Candidate> best;
    for (const auto& candidate : candidates) {
        if (accept(candidate) && (!best || candidate.weight > best->weight))
            best = candidate;
    }
    return best;
}

}

double hueDegrees(const RGBAColor::OKLab& lab)
{
    const double degrees = std::atan2(lab.b, lab.a) * 180 / std::numbers::pi;
    return degrees < 0 ? degrees + 360 : degrees;
}

double chroma(const RGBAColor::OKLab& lab)
{
    return std::hypot(lab.a, lab.b);
}

HarmonyKeys selectKeys(const std::vector<RGBAColor>& palette)
{
    std::vector<Candidate> candidates;
    const double n = static_cast<double>(palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const RGBAColor::OKLab lab = palette[i].oklab();
        const double c = chroma(lab);
        if (c >= minimumChroma)
            candidates.push_back({ hueDegrees(lab), c * (n - static_cast<double>(i)) });
    }
    auto key = heaviest(candidates, [](const Candidate&) { return true; });
    if (!key)
        return greyKeys;
    auto contrast = heaviest(candidates, [&](const Candidate& c) { return angularDistance(c.hue, key->hue) >= minimumContrastAngle; });
    return { key->hue, contrast ? contrast->hue : std::fmod(key->hue + 160, 360.0) };
}

double clampedLightness(double lightness)
{
    return std::clamp(lightness, minimumLightness, maximumLightness);
}

double separatedLightness(double lightness, double source)
{
    const double d = lightness - source;
    if (std::abs(d) >= separationThreshold)
        return clampedLightness(lightness);
    double direction = d > 0 ? 1 : -1;
    if (d == 0)
        direction = source < 0.5 ? 1 : -1;
    const double first = clampedLightness(source + pushDistance * direction);
    if (std::abs(first - source) >= acceptableSeparation)
        return first;
    const double second = clampedLightness(source - pushDistance * direction);
    return std::abs(second - source) > std::abs(first - source) ? second : first;
}

}
