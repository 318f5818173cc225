#include "platform/image/BlockPixelation.h"

#include "platform/image/ImageFormat.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace kestrovane {

namespace {

// The block index of every pixel along one axis, by the pixel's centre, counted from the first block
// that the image touches.
std::vector<int> blockIndices(int length, double blockSide, double gridOrigin)
{
    std::vector<int> indices(static_cast<std::size_t>(length));
    const double first = std::floor((0.5 - gridOrigin) / blockSide);
    for (int position = 0; position < length; ++position)
        indices[position] = static_cast<int>(std::floor((position + 0.5 - gridOrigin) / blockSide) - first);
    return indices;
}

struct BlockSum {
    std::array<std::uint64_t, 4> channels {};
    std::uint64_t count = 0;

    void add(QRgb pixel)
    {
        channels[0] += qRed(pixel);
        channels[1] += qGreen(pixel);
        channels[2] += qBlue(pixel);
        channels[3] += qAlpha(pixel);
        ++count;
    }

    // Rounded averages. The mean of premultiplied pixels is itself premultiplied, and an opaque
    // block stays exactly opaque.
    QRgb average() const
    {
        auto mean = [this](std::uint64_t total) { return static_cast<int>((total + count / 2) / count); };
        return qRgba(mean(channels[0]), mean(channels[1]), mean(channels[2]), mean(channels[3]));
    }
};

void pixelateBand(const QImage& source, QImage& output, int firstRow, int endRow, const std::vector<int>& columnBlocks, std::vector<BlockSum>& sums, std::vector<QRgb>& colours)
{
    std::fill(sums.begin(), sums.end(), BlockSum {});
    const int width = source.width();
    for (int y = firstRow; y < endRow; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < width; ++x)
            sums[columnBlocks[x]].add(line[x]);
    }
    for (std::size_t block = 0; block < sums.size(); ++block)
        colours[block] = sums[block].count > 0 ? sums[block].average() : 0;
    for (int y = firstRow; y < endRow; ++y) {
        auto* line = reinterpret_cast<QRgb*>(output.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = colours[columnBlocks[x]];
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
    const double side = blockSide >= 1 ? blockSide : 1;
    // A grid origin far away only shifts the grid by whole blocks.
    auto reduced = [side](double origin) { return std::isfinite(origin) ? std::fmod(origin, side) : 0.0; };
    try {
        QImage output(source.size(), imagePixelFormat);
        if (output.isNull())
            return QImage();
        const auto columnBlocks = blockIndices(source.width(), side, reduced(gridOriginX));
        const auto rowBlocks = blockIndices(source.height(), side, reduced(gridOriginY));
        std::vector<BlockSum> sums(static_cast<std::size_t>(columnBlocks.back()) + 1);
        std::vector<QRgb> colours(sums.size());
        // Rows of one block band are contiguous, so each band is summed and painted in one sweep.
        int bandStart = 0;
        for (int y = 1; y <= source.height(); ++y) {
            if (y == source.height() || rowBlocks[y] != rowBlocks[bandStart]) {
                pixelateBand(source, output, bandStart, y, columnBlocks, sums, colours);
                bandStart = y;
            }
        }
        return output;
    } catch (const std::bad_alloc&) {
        return QImage();
    }
}

}
