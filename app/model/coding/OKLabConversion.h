#pragma once

#include "app/model/coding/RGBAColor.h"

namespace kestrovane {

// The unclamped steps behind RGBAColor::fromOKLab, for callers that add to a colour before they
// round it to bytes and so must clip only at the very end.
struct LinearRGB {
    double r = 0;
    double g = 0;
    double b = 0;
};

// Defined here so that a renderer converting every pixel gets it inlined.
inline LinearRGB linearRGBFromOKLab(const RGBAColor::OKLab& lab)
{
    // Cubed by multiplication: a general power costs many times more.
    auto cube = [](double value) { return value * value * value; };
    double l = cube(lab.L + 0.3963377774 * lab.a + 0.2158037573 * lab.b);
    double m = cube(lab.L - 0.1055613458 * lab.a - 0.0638541728 * lab.b);
    double s = cube(lab.L - 0.0894841775 * lab.a - 1.2914855480 * lab.b);
    return {
        4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
        -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
        -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s,
    };
}
// The inverse of the sRGB transfer function.
double linearFromSRGB(double component);
// The sRGB transfer function; a negative value encodes as 0 and values above 1 pass through.
double sRGBEncoded(double linear);

}
