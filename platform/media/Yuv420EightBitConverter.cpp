#include "platform/media/Yuv420EightBitConverter.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::Yuv420EightBitConverter {

namespace {

constexpr double kr = 0.2126;
constexpr double kb = 0.0722;
constexpr double kg = 1 - kr - kb;
constexpr int precision = 15;

constexpr int fixed(double value)
{
    const double scaled = value * (1 << precision);
    return static_cast<int>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

// Luma spans 219 steps over full-range 255; chroma 224 steps over each colour difference's range.
constexpr double lumaScale = 219.0 / 255;
constexpr double blueScale = 224.0 / 255 / (2 * (1 - kb));
constexpr double redScale = 224.0 / 255 / (2 * (1 - kr));
constexpr int yr = fixed(kr * lumaScale), yg = fixed(kg * lumaScale), yb = fixed(kb * lumaScale);
constexpr int ur = fixed(-kr * blueScale), ug = fixed(-kg * blueScale), ub = fixed((1 - kb) * blueScale);
constexpr int vr = fixed((1 - kr) * redScale), vg = fixed(-kg * redScale), vb = fixed(-kb * redScale);

// The rows are built for AVX2 too, picked at load time where the processor has it: the compiler then
// gathers the interleaved bytes eight pixels at a time, about half the time of the SSE2 build.
#if defined(__x86_64__) && defined(__linux__)
#define KV_ROW_TARGETS __attribute__((target_clones("avx2", "default")))
#else
#define KV_ROW_TARGETS
#endif

KV_ROW_TARGETS void convertLumaRow(const std::uint8_t* source, int width, std::uint8_t* luma)
{
    constexpr int offset = (16 << precision) + (1 << (precision - 1));
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* pixel = source + 4 * x;
        luma[x] = static_cast<std::uint8_t>((yb * pixel[0] + yg * pixel[1] + yr * pixel[2] + offset) >> precision);
    }
}

// Chroma of the blocks over two source rows (the same row twice for an odd last row): the sums of four
// pixels carry two more bits, taken off with the rounding.
KV_ROW_TARGETS void convertChromaRow(const std::uint8_t* top, const std::uint8_t* bottom, int width, std::uint8_t* cb, std::uint8_t* cr)
{
    constexpr int shift = precision + 2;
    constexpr int offset = (128 << shift) + (1 << (shift - 1));
    const int pairs = width / 2;
    for (int block = 0; block < pairs; ++block) {
        const std::uint8_t* a = top + 8 * block;
        const std::uint8_t* c = bottom + 8 * block;
        const int b = a[0] + a[4] + c[0] + c[4];
        const int g = a[1] + a[5] + c[1] + c[5];
        const int r = a[2] + a[6] + c[2] + c[6];
        cb[block] = static_cast<std::uint8_t>((ub * b + ug * g + ur * r + offset) >> shift);
        cr[block] = static_cast<std::uint8_t>((vb * b + vg * g + vr * r + offset) >> shift);
    }
    if (width & 1) {
        const std::uint8_t* a = top + 8 * pairs;
        const std::uint8_t* c = bottom + 8 * pairs;
        const int b = 2 * (a[0] + c[0]);
        const int g = 2 * (a[1] + c[1]);
        const int r = 2 * (a[2] + c[2]);
        cb[pairs] = static_cast<std::uint8_t>((ub * b + ug * g + ur * r + offset) >> shift);
        cr[pairs] = static_cast<std::uint8_t>((vb * b + vg * g + vr * r + offset) >> shift);
    }
}

}

void convert(const std::uint8_t* bgra, std::size_t bytesPerRow, int width, int height, std::uint8_t* const planes[3], const int strides[3])
{
    for (int pair = 0; pair < (height + 1) / 2; ++pair) {
        const int row = 2 * pair;
        const std::uint8_t* top = bgra + static_cast<std::size_t>(row) * bytesPerRow;
        const bool hasBottom = row + 1 < height;
        const std::uint8_t* bottom = hasBottom ? top + bytesPerRow : top;
        convertLumaRow(top, width, planes[0] + static_cast<std::ptrdiff_t>(row) * strides[0]);
        if (hasBottom)
            convertLumaRow(bottom, width, planes[0] + static_cast<std::ptrdiff_t>(row + 1) * strides[0]);
        convertChromaRow(top, bottom, width, planes[1] + static_cast<std::ptrdiff_t>(pair) * strides[1],
            planes[2] + static_cast<std::ptrdiff_t>(pair) * strides[2]);
    }
}

}
