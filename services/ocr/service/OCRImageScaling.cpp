#include "services/ocr/service/OCRImageScaling.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

std::optional<OCRImageScaling::PixelSize> OCRImageScaling::scaledSize(PixelSize image, std::int64_t maxDimension)
{
    const std::int64_t limit = std::max<std::int64_t>(maxDimension, 1);
    const std::int64_t longer = std::max(image.width, image.height);
    if (limit >= longer)
        return std::nullopt;
    const double scale = static_cast<double>(limit) / static_cast<double>(longer);
    auto side = [scale](std::int64_t length) { return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::round(scale * static_cast<double>(length)))); };
    return PixelSize { side(image.width), side(image.height) };
}

}
