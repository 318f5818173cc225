#pragma once

#include "app/model/annotations/MosaicStyle.h"
#include "platform/geometry/Size.h"
#include "platform/image/BlockPixelation.h"
#include "platform/image/ExtentImage.h"
#include "platform/image/GaussianBlur.h"

#include <QImage>
#include <optional>

namespace kestrovane {

// The one filter that renders a mosaic, on a whole image or on the part of a frame under one region.
namespace MosaicFilter {

// The side of the effect in pixels: the block size setting is in thousandths of the shorter side of
// the reference (the full source image), so one setting looks equally coarse at any resolution.
double effectiveBlockSize(double blockSize, Size referenceSize);
// Never below 2 pixels.
double blurRadius(double effectiveBlockSize);
// Never below 4 pixels.
double pixelateBlockSide(double effectiveBlockSize);

// The filtered image, with exactly the bounds of the one passed in; nothing takes colour from outside
// it. None only when the filter cannot run (no memory for the result).
std::optional<QImage> filteredImage(const QImage&, MosaicStyle, double blockSize, Size referenceSize);

// The same for a piece placed in a frame's y-up space: the pixel grid is anchored at the space's
// origin (0, 0), not at the piece's corner, so every piece of one frame shares one grid.
std::optional<ExtentImage> filteredImage(const ExtentImage&, MosaicStyle, double blockSize, Size referenceSize);

// The working memory of the filter, kept by a caller that filters again and again so that no call
// after the first allocates.
struct Buffers {
    GaussianBlurBuffers blur;
    BlockPixelationBuffers pixelation;
};
// The filter of a piece written over its own pixels, in our pixel layout; the piece lies at `origin`
// (its bottom-left corner, whole pixels) in a frame's y-up space, whose grid it shares. False, the
// pixels then holding nothing of use, when the filter cannot run.
bool filterPieceInPlace(QImage& pixels, Point origin, MosaicStyle, double blockSize, Size referenceSize, Buffers&);

}

}
