#include "platform/image/BoxReduction.h"

#include "platform/image/ImageFormat.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace kestrovane {

namespace {

constexpr int channelCount = 4;

// Sums the blocks of one band of rows into the target row. The channels are treated alike, so the
// bytes are summed in memory order whatever the channel order is.
void reduceBand(const QImage& source, int firstRow, int rowCount, int factor, uchar* targetLine, std::vector<std::uint32_t>& sums)
{
    const int width = source.width();
    const int targetWidth = (width + factor - 1) / factor;
    std::fill(sums.begin(), sums.end(), 0u);
    for (int row = firstRow; row < firstRow + rowCount; ++row) {
        const uchar* line = source.constScanLine(row);
        for (int block = 0; block < targetWidth; ++block) {
            std::uint32_t* sum = &sums[std::size_t(block) * channelCount];
            const int end = std::min(width, (block + 1) * factor);
            for (int column = block * factor; column < end; ++column) {
                const uchar* pixel = line + std::size_t(column) * channelCount;
                sum[0] += pixel[0];
                sum[1] += pixel[1];
                sum[2] += pixel[2];
                sum[3] += pixel[3];
            }
        }
    }
    for (int block = 0; block < targetWidth; ++block) {
        const std::uint32_t count = std::uint32_t(rowCount) * std::uint32_t(std::min(width, (block + 1) * factor) - block * factor);
        const std::uint32_t* sum = &sums[std::size_t(block) * channelCount];
        uchar* pixel = targetLine + std::size_t(block) * channelCount;
        // Every channel is rounded alike, so a colour never rises above its alpha.
        for (int channel = 0; channel < channelCount; ++channel)
            pixel[channel] = static_cast<uchar>((sum[channel] + count / 2) / count);
    }
}

}

bool boxReducedInto(const QImage& source, int factor, QImage& target)
{
    if (source.isNull() || source.format() != imagePixelFormat || factor < 1) {
        target = QImage();
        return false;
    }
    const QSize size((source.width() + factor - 1) / factor, (source.height() + factor - 1) / factor);
    try {
        if (target.size() != size || target.format() != imagePixelFormat)
            target = QImage(size, imagePixelFormat);
        if (target.isNull())
            return false;
        std::vector<std::uint32_t> sums(std::size_t(size.width()) * channelCount);
        for (int row = 0; row < size.height(); ++row)
            reduceBand(source, row * factor, std::min(factor, source.height() - row * factor), factor, target.scanLine(row), sums);
        return true;
    } catch (const std::bad_alloc&) {
        target = QImage();
        return false;
    }
}

}
