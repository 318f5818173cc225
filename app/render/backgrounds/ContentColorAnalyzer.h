#pragma once

#include "app/model/coding/RGBAColor.h"

#include <QImage>
#include <optional>
#include <vector>

namespace kestrovane {

// The colours that stand out in a picture, for proposing backgrounds that suit it.
namespace ContentColorAnalyzer {

struct ImageColorAnalysis {
    std::vector<RGBAColor> palette; // best first
    std::optional<RGBAColor> averageColor;

    bool operator==(const ImageColorAnalysis&) const = default;
};

// At most `max` opaque colours, best first: large areas, saturated colours and mid brightness rank
// highest, and colours close to one already picked wait for later, more lenient passes. The same
// picture always gives the same list.
std::vector<RGBAColor> dominantColors(const QImage&, int max);
// The mean of every pixel, alpha included and colour premultiplied by it; none for an empty picture.
std::optional<RGBAColor> averageColor(const QImage&);

ImageColorAnalysis analyze(const QImage&, int maxColors);

// CIE 1976 colour difference of two sRGB colours under the D65 white point.
double deltaE76(const RGBAColor&, const RGBAColor&);

}

}
