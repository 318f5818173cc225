#pragma once

#include <cstdint>
#include <optional>

namespace kestrovane {

// The pixel size an image is recognised at, so that its longer side is at most the caller's limit.
namespace OCRImageScaling {

struct PixelSize {
    std::int64_t width = 0;
    std::int64_t height = 0;

    bool operator==(const PixelSize&) const = default;
};

// None when the image is used as it is: images are never enlarged. A limit below 1 counts as 1. Each
// side is scaled by limit ÷ longer side and rounded half away from zero, to at least 1, so the longer
// side becomes the limit exactly.
std::optional<PixelSize> scaledSize(PixelSize image, std::int64_t maxDimension);

}

}
