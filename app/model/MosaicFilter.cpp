#include "app/model/MosaicFilter.h"

#include "platform/image/BlockPixelation.h"
#include "platform/image/GaussianBlur.h"

#include <algorithm>

namespace kestrovane::MosaicFilter {

double effectiveBlockSize(double blockSize, Size referenceSize)
{
    return blockSize * std::min(referenceSize.width, referenceSize.height) / 1000;
}

double blurRadius(double effectiveBlockSize)
{
    // Also catches a size that is not a number.
    return effectiveBlockSize >= 4 ? effectiveBlockSize / 2 : 2;
}

double pixelateBlockSide(double effectiveBlockSize)
{
    return effectiveBlockSize > 4 ? effectiveBlockSize : 4;
}

std::optional<QImage> filteredImage(const QImage& image, MosaicStyle style, double blockSize, Size referenceSize)
{
    if (image.isNull())
        return image;
    const double size = effectiveBlockSize(blockSize, referenceSize);
    // The blur is a Gaussian whose deviation is the radius; both kernels keep to the image's own pixels.
    QImage filtered = style == MosaicStyle::blur ? gaussianBlurred(image, blurRadius(size)) : blockPixelated(image, pixelateBlockSide(size));
    if (filtered.isNull())
        return std::nullopt;
    return filtered;
}

}
