#pragma once

#include "app/model/coding/RGBAColor.h"

#include <vector>

namespace kestrovane {

// The hues a proposed background builds on, and the lightness that keeps it apart from the content.
namespace BackgroundHarmony {

inline constexpr double separationThreshold = 0.12;
inline constexpr double pushDistance = 0.13;
inline constexpr double acceptableSeparation = 0.115;
inline constexpr double minimumLightness = 0.08;
inline constexpr double maximumLightness = 0.96;

struct HarmonyKeys {
    double keyHue = 0; // degrees
    double contrastHue = 0;

    bool operator==(const HarmonyKeys&) const = default;
};

// OKLab hue in degrees, 0 up to 360, and chroma.
double hueDegrees(const RGBAColor::OKLab&);
double chroma(const RGBAColor::OKLab&);

// The key hue is the heaviest chromatic colour, earlier colours weighing more; the contrast hue the
// heaviest one at least 55° away from it. A grey palette gives 250 and 50.
HarmonyKeys selectKeys(const std::vector<RGBAColor>& palette);
// `lightness` moved clearly away from the content's `source` lightness when it is too close, within
// the lightness limits.
double separatedLightness(double lightness, double source);
double clampedLightness(double lightness);

}

}
