#include "platform/media/Yuv420TenBitConverter.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::Yuv420TenBitConverter {

namespace {

constexpr float kr = 0.2126f;
constexpr float kb = 0.0722f;
constexpr float kg = 1 - kr - kb;

std::uint16_t quantized(float value, float offset, float scale, float low, float high)
{
    return static_cast<std::uint16_t>(std::clamp(std::lround(offset + value * scale), static_cast<long>(low), static_cast<long>(high)));
}

long long wrapped(long long value, int side)
{
    long long remainder = value % side;
    return remainder < 0 ? remainder + side : remainder;
}

}

bool convert(const std::uint8_t* bgra, std::size_t bytesPerRow, int width, int height, VideoPixelBuffer& output, const DebandNoiseField* noise,
    long long planeOriginX, long long planeOriginY)
{
    if (output.pixelFormatType() != yuv420TenBitPixelFormatType || output.width() != width || output.height() != height || !bgra)
        return false;
    const bool dithered = noise && !noise->isEmpty();
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    // Sums of the blocks' chroma, one row of blocks at a time.
    std::vector<float> cbSum(static_cast<std::size_t>(chromaWidth));
    std::vector<float> crSum(static_cast<std::size_t>(chromaWidth));
    std::vector<int> count(static_cast<std::size_t>(chromaWidth));
    for (int blockRow = 0; blockRow < chromaHeight; ++blockRow) {
        std::fill(cbSum.begin(), cbSum.end(), 0.f);
        std::fill(crSum.begin(), crSum.end(), 0.f);
        std::fill(count.begin(), count.end(), 0);
        for (int row = blockRow * 2; row < std::min(height, blockRow * 2 + 2); ++row) {
            const std::uint8_t* source = bgra + static_cast<std::size_t>(row) * bytesPerRow;
            auto* luma = reinterpret_cast<std::uint16_t*>(output.plane(0) + static_cast<std::size_t>(row) * output.bytesPerRow(0));
            const long long planeY = planeOriginY + (height - 1 - row);
            const std::size_t noiseRow = dithered ? static_cast<std::size_t>(wrapped(planeY, noise->side)) * static_cast<std::size_t>(noise->side) : 0;
            for (int column = 0; column < width; ++column) {
                float b = source[column * 4] / 255.f;
                float g = source[column * 4 + 1] / 255.f;
                float r = source[column * 4 + 2] / 255.f;
                if (dithered) {
                    std::size_t at = noiseRow + static_cast<std::size_t>(wrapped(planeOriginX + column, noise->side));
                    r += noise->red[at];
                    g += noise->green[at];
                    b += noise->blue[at];
                }
                float y = kr * r + kg * g + kb * b;
                luma[column] = quantized(y, 64, 876, 64, 940);
                auto block = static_cast<std::size_t>(column / 2);
                cbSum[block] += (b - y) / (2 * (1 - kb));
                crSum[block] += (r - y) / (2 * (1 - kr));
                ++count[block];
            }
        }
        auto* cb = reinterpret_cast<std::uint16_t*>(output.plane(1) + static_cast<std::size_t>(blockRow) * output.bytesPerRow(1));
        auto* cr = reinterpret_cast<std::uint16_t*>(output.plane(2) + static_cast<std::size_t>(blockRow) * output.bytesPerRow(2));
        for (std::size_t block = 0; block < static_cast<std::size_t>(chromaWidth); ++block) {
            cb[block] = quantized(cbSum[block] / static_cast<float>(count[block]), 512, 896, 64, 960);
            cr[block] = quantized(crSum[block] / static_cast<float>(count[block]), 512, 896, 64, 960);
        }
    }
    return true;
}

}
