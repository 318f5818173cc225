#pragma once

#include "platform/json/CodingError.h"

#include <cstddef>
#include <nlohmann/json_fwd.hpp>

namespace kestrovane {

// A colour in sRGB with components nominally in 0 to 1. It stores whatever its maker puts in; reading,
// writing and every conversion out of it use the normalised form.
struct RGBAColor {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    // Non-finite r, g or b become 0 and a non-finite alpha becomes 1; then everything is clamped to 0 to 1.
    RGBAColor normalized() const;

    // "r", "g" and "b" are required numbers; "a" may be missing or null and then is 1.
    static RGBAColor decode(const nlohmann::json&, const CodingPath& = {});
    // Writes the normalised components, "a" always.
    static nlohmann::json encode(const RGBAColor&, const CodingPath& = {});

    // Compares the stored components, so a colour made with r 1.5 differs from one with r 1.
    bool operator==(const RGBAColor&) const = default;
};

std::size_t hashValue(const RGBAColor&);

// Clamps a component to 0 to 1, turning a non-finite value into `nonFinite`.
double clampedColorComponent(double value, double nonFinite);

}
