#include "app/model/annotations/MosaicFilter.h"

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

namespace {

// Grid origin in the image's pixel coordinates (top-left, y downwards).
std::optional<QImage> filtered(const QImage& image, MosaicStyle style, double blockSize, Size referenceSize, double gridX, double gridY)
{
    if (image.isNull())
        return image;
    const double size = effectiveBlockSize(blockSize, referenceSize);
    // The blur is a Gaussian whose deviation is the radius; both kernels keep to the image's own pixels.
    QImage result = style == MosaicStyle::blur ? gaussianBlurred(image, blurRadius(size))
                                               : blockPixelated(image, pixelateBlockSide(size), gridX, gridY);
    if (result.isNull())
        return std::nullopt;
    return result;
}

}

std::optional<QImage> filteredImage(const QImage& image, MosaicStyle style, double blockSize, Size referenceSize)
{
    return filtered(image, style, blockSize, referenceSize, 0, 0);
}

std::optional<ExtentImage> filteredImage(const ExtentImage& image, MosaicStyle style, double blockSize, Size referenceSize)
{
    if (image.isNull())
        return image;
    const Rect extent = image.extent();
    // The space's origin seen from the image's top-left pixel corner.
    auto result = filtered(image.pixels(), style, blockSize, referenceSize, -extent.minX(), extent.maxY());
    if (!result)
        return std::nullopt;
    return ExtentImage(std::move(*result), extent.origin());
}

bool filterPieceInPlace(QImage& pixels, Point origin, MosaicStyle style, double blockSize, Size referenceSize, Buffers& buffers)
{
    const double size = effectiveBlockSize(blockSize, referenceSize);
    if (style == MosaicStyle::blur)
        return gaussianBlurInPlace(pixels, blurRadius(size), buffers.blur);
    // The space's origin seen from the piece's top-left pixel corner.
    return blockPixelateInPlace(pixels, pixelateBlockSide(size), -origin.x, origin.y + pixels.height(), buffers.pixelation);
}

}
