#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <vector>

namespace kestrovane {

// Square blocks of one colour, of side blockSide pixels (fractional sides allowed), on a grid
// anchored at the image's top-left corner. Each block takes the average of its own pixels that lie
// inside the image, so a block cut by the image's edge never brings in colour (or transparency) from
// outside. A pixel belongs to the block that holds its centre. A side below 1 or not a number is
// taken as 1. The result has the input's bounds, in our pixel layout; null when the input is null or
// memory runs out.
QImage blockPixelated(const QImage&, double blockSide);
// The same with the grid anchored at (gridOriginX, gridOriginY) in the image's pixel coordinates
// (top-left origin, y downwards), so that pieces cut from one frame share the frame's grid.
QImage blockPixelated(const QImage&, double blockSide, double gridOriginX, double gridOriginY);

// The working memory of the pixelation, kept by a caller that pixelates again and again so that no
// call after the first allocates.
struct BlockPixelationBuffers {
    struct BlockSum {
        std::array<std::uint64_t, 4> channels {};
        std::uint64_t count = 0;
    };
    std::vector<int> columnBlocks;
    std::vector<int> rowBlocks;
    std::vector<BlockSum> sums;
    std::vector<QRgb> colours;
};
// The same pixelation written over an image in our pixel layout (a shared image is detached first).
// False for a null image or another layout (the image unchanged), or when memory runs out.
bool blockPixelateInPlace(QImage&, double blockSide, double gridOriginX, double gridOriginY, BlockPixelationBuffers&);

}
