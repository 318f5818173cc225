#pragma once

#include <cstdint>
#include <vector>

class QImage;

namespace kestrovane {

// Opaque colours (0x00RRGGBB) collected from a few frames for the palette of an animation. It never
// holds more than its capacity, so the palette's cost does not grow with the number of frames sampled.
struct GifColorSampleAccumulator {
    std::vector<std::uint32_t> samples;
    int capacity = 0;

    // Reduces the image to at most maxDimension pixels on its longer side and reads up to sampleLimit
    // pixels from the centres of equal stretches of it; pixels that are not fully opaque are skipped.
    void addSample(const QImage& image, int maxDimension, int sampleLimit);
};

}
