#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

namespace kestrovane {

// The working memory of bilinear scaling, kept by a caller that scales again and again so that no call
// after the first allocates.
struct BilinearScalingBuffers {
    std::vector<int> columns;
    // Per target column, the weights of its left and right source pixels, one per channel.
    std::vector<std::uint16_t> pairWeights;
    std::vector<std::uint16_t> upper;
    std::vector<std::uint16_t> lower;
};

// Writes the pixels `targetArea` of `target` with `source` scaled by `scale` and sampled bilinearly:
// target pixel (column, row) shows the source at ((column + 0.5 − offsetX) / scale,
// (row + 0.5 − offsetY) / scale), in source pixels with their centres at half units. Samples are held
// to the centres of the pixels of `sourceArea`, so its edge pixels repeat outward. Both images are in
// our pixel layout; nothing is written for a null image, an empty area or a scale or offset that is
// not a finite number (the scale positive). False when nothing was written.
bool bilinearScaledInto(const QImage& source, const QRect& sourceArea, double scale, double offsetX, double offsetY, QImage& target,
    const QRect& targetArea, BilinearScalingBuffers&);

}
