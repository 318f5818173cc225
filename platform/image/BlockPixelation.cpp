#include "platform/image/BlockPixelation.h"

#include "platform/image/ImageFormat.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace kestrovane {

namespace {

using BlockSum = BlockPixelationBuffers::BlockSum;

// The block index of every pixel along one axis, by the pixel's centre, counted from the first block
// that the image touches.
void blockIndices(int length, double blockSide, double gridOrigin, std::vector<int>& indices)
{
    indices.resize(static_cast<std::size_t>(length));
    const double first = std::floor((0.5 - gridOrigin) / blockSide);
    for (int position = 0; position < length; ++position)
        indices[position] = static_cast<int>(std::floor((position + 0.5 - gridOrigin) / blockSide) - first);
}

void add(BlockSum& sum, QRgb pixel)
{
    sum.channels[0] += qRed(pixel);
    sum.channels[1] += qGreen(pixel);
    sum.channels[2] += qBlue(pixel);
    sum.channels[3] += qAlpha(pixel);
    ++sum.count;
}

// Rounded averages. The mean of premultiplied pixels is itself premultiplied, and an opaque block
// stays exactly opaque.
QRgb average(const BlockSum& sum)
{
    auto mean = [&sum](std::uint64_t total) { return static_cast<int>((total + sum.count / 2) / sum.count); };
    return qRgba(mean(sum.channels[0]), mean(sum.channels[1]), mean(sum.channels[2]), mean(sum.channels[3]));
}

// Every row of the band is summed before any is painted, so the source may be the output itself.
void pixelateBand(const QImage& source, QImage& output, int firstRow, int endRow, BlockPixelationBuffers& buffers)
{
    const std::vector<int>& columnBlocks = buffers.columnBlocks;
    std::vector<BlockSum>& sums = buffers.sums;
    std::vector<QRgb>& colours = buffers.colours;
    std::fill(sums.begin(), sums.end(), BlockSum {});
    const int width = source.width();
    for (int y = firstRow; y < endRow; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < width; ++x)
            add(sums[columnBlocks[x]], line[x]);
    }
    for (std::size_t block = 0; block < sums.size(); ++block)
        colours[block] = sums[block].count > 0 ? average(sums[block]) : 0;
    for (int y = firstRow; y < endRow; ++y) {
        auto* line = reinterpret_cast<QRgb*>(output.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = colours[columnBlocks[x]];
    }
}

bool pixelate(const QImage& source, QImage& output, double blockSide, double gridOriginX, double gridOriginY, BlockPixelationBuffers& buffers)
{
    const double side = blockSide >= 1 ? blockSide : 1;
    // A grid origin far away only shifts the grid by whole blocks.
    auto reduced = [side](double origin) { return std::isfinite(origin) ? std::fmod(origin, side) : 0.0; };
    try {
        blockIndices(source.width(), side, reduced(gridOriginX), buffers.columnBlocks);
        blockIndices(source.height(), side, reduced(gridOriginY), buffers.rowBlocks);
        buffers.sums.resize(static_cast<std::size_t>(buffers.columnBlocks.back()) + 1);
        buffers.colours.resize(buffers.sums.size());
        // Rows of one block band are contiguous, so each band is summed and painted in one sweep.
        const std::vector<int>& rowBlocks = buffers.rowBlocks;
        int bandStart = 0;
        for (int y = 1; y <= source.height(); ++y) {
            if (y == source.height() || rowBlocks[y] != rowBlocks[bandStart]) {
                pixelateBand(source, output, bandStart, y, buffers);
                bandStart = y;
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}

QImage blockPixelated(const QImage& image, double blockSide)
{
    return blockPixelated(image, blockSide, 0, 0);
}

QImage blockPixelated(const QImage& image, double blockSide, double gridOriginX, double gridOriginY)
{
    QImage source = inImagePixelFormat(image);
    if (source.isNull())
        return QImage();
    try {
        QImage output(source.size(), imagePixelFormat);
        BlockPixelationBuffers buffers;
        if (output.isNull() || !pixelate(source, output, blockSide, gridOriginX, gridOriginY, buffers))
            return QImage();
        return output;
    } catch (const std::bad_alloc&) {
        return QImage();
    }
}

bool blockPixelateInPlace(QImage& image, double blockSide, double gridOriginX, double gridOriginY, BlockPixelationBuffers& buffers)
{
    if (image.isNull() || image.format() != imagePixelFormat)
        return false;
    image.detach();
    if (image.isNull())
        return false;
    return pixelate(image, image, blockSide, gridOriginX, gridOriginY, buffers);
}

}
