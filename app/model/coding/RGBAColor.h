#pragma once

#include "platform/json/CodingError.h"

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// A colour in sRGB with components nominally in 0 to 1. It stores whatever its maker puts in; reading,
// writing and every conversion out of it use the normalised form.
struct RGBAColor {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    // Hue as a fraction of a full turn (0 red, 1/3 green, 2/3 blue), saturation and brightness in 0 to 1.
    struct HSB {
        double hue = 0;
        double saturation = 0;
        double brightness = 0;

        bool operator==(const HSB&) const = default;
    };

    struct OKLab {
        double L = 0;
        double a = 0;
        double b = 0;

        bool operator==(const OKLab&) const = default;
    };

    // Whether every stored component is a finite number.
    bool isFinite() const;

    // Non-finite r, g or b become 0 and a non-finite alpha becomes 1; then everything is clamped to 0 to 1.
    RGBAColor normalized() const;

    // "#RRGGBB" of the normalised colour, each channel rounded with halves away from zero; alpha is left out.
    std::string hexString() const;
    // Six hexadecimal digits with one optional leading "#", white space around them allowed; alpha is 1.
    // Three- and eight-digit forms are not colours.
    static std::optional<RGBAColor> fromHex(std::string_view);
    // Exactly two hexadecimal digits of either case as one byte; no sign, blank or single digit.
    static std::optional<unsigned> hexByte(std::string_view);

    HSB hsb() const;
    // The hue wraps into 0 to 1 (a non-finite hue counts as 0); saturation and brightness are clamped and
    // a NaN becomes 0. Alpha is taken as given.
    static RGBAColor fromHSB(const HSB&, double alpha);

    // Of the stored components, not the normalised ones, so that out-of-range colours keep their place.
    OKLab oklab() const;
    // Out-of-gamut values come back clamped into 0 to 1.
    static RGBAColor fromOKLab(const OKLab&, double alpha);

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
// Clamps into 0 to 1 with a NaN as 0: above 1 (infinity too) is 1, below 0 is 0.
double clampedToUnitInterval(double value);

}
