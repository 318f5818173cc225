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

LinearRGB linearRGBFromOKLab(const RGBAColor::OKLab&);
// The inverse of the sRGB transfer function.
double linearFromSRGB(double component);
// The sRGB transfer function; a negative value encodes as 0 and values above 1 pass through.
double sRGBEncoded(double linear);

}
