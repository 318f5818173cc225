#include "platform/image/BilinearScaling.h"

#include "platform/image/ImageFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrovane {

namespace {

constexpr int channelCount = 4;
constexpr std::size_t streamedTargetBytes = 16 << 20;
// Weights are fixed-point fractions of 256, so two weighted bytes fit 16 bits and four fit 32.
constexpr int unit = 256;

// The two neighbouring source indices and the weight of the second, for a sample position held to
// first...last.
struct Tap {
    int index;
    int weight;
};

Tap tapAt(double position, int first, int last)
{
    const double held = std::clamp(position - 0.5, double(first), double(last));
    int index = static_cast<int>(std::floor(held));
    int weight = static_cast<int>(std::lround((held - index) * unit));
    if (weight >= unit) {
        ++index;
        weight = 0;
    }
    return { std::min(index, last), weight };
}

// One source row interpolated across the target columns, each channel scaled by 256.
void interpolateRow(const uchar* line, const BilinearScalingBuffers& buffers, int lastColumn, std::vector<std::uint16_t>& into)
{
    const std::size_t count = buffers.columns.size();
    std::size_t index = 0;
#if defined(__SSE2__)
    // Both neighbours in one load while the right one is still on the line; the columns only grow.
    const __m128i zero = _mm_setzero_si128();
    for (; index < count && buffers.columns[index] < lastColumn; ++index) {
        const int weight = buffers.weights[index];
        const __m128i pair = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + std::size_t(buffers.columns[index]) * channelCount)), zero);
        const auto left = static_cast<short>(unit - weight);
        const auto right = static_cast<short>(weight);
        const __m128i products = _mm_mullo_epi16(pair, _mm_setr_epi16(left, left, left, left, right, right, right, right));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&into[index * channelCount]), _mm_add_epi16(products, _mm_srli_si128(products, 8)));
    }
#endif
    for (; index < count; ++index) {
        const int column = buffers.columns[index];
        const int weight = buffers.weights[index];
        const uchar* left = line + std::size_t(column) * channelCount;
        const uchar* right = line + std::size_t(std::min(column + 1, lastColumn)) * channelCount;
        std::uint16_t* out = &into[index * channelCount];
        for (int channel = 0; channel < channelCount; ++channel)
            out[channel] = static_cast<std::uint16_t>(left[channel] * (unit - weight) + right[channel] * weight);
    }
}

// Mixes two interpolated rows into bytes. Every channel is rounded alike, so a colour never rises above
// its alpha.
void mixRows(const std::uint16_t* upper, const std::uint16_t* lower, std::uint16_t upperWeight, std::uint16_t lowerWeight, uchar* line, std::size_t count,
    [[maybe_unused]] bool streamed)
{
    std::size_t index = 0;
#if defined(__SSE2__)
    const __m128i upperWeights = _mm_set1_epi16(static_cast<short>(upperWeight));
    const __m128i lowerWeights = _mm_set1_epi16(static_cast<short>(lowerWeight));
    const __m128i half = _mm_set1_epi16(unit / 2);
    auto mixed = [&](std::size_t at) {
        const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + at));
        const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + at));
        const __m128i sum = _mm_add_epi16(_mm_mulhi_epu16(top, upperWeights), _mm_mulhi_epu16(bottom, lowerWeights));
        return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
    };
    // Streamed: up to the first 16-byte boundary of the line, then whole aligned blocks of 16 bytes
    // written past the caches.
    for (; streamed && index + 8 <= count && (reinterpret_cast<std::uintptr_t>(line + index) & 15) != 0; index += 8) {
        const __m128i low = mixed(index);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(line + index), _mm_packus_epi16(low, low));
    }
    if (streamed && (reinterpret_cast<std::uintptr_t>(line + index) & 15) == 0) {
        for (; index + 16 <= count; index += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(line + index), _mm_packus_epi16(mixed(index), mixed(index + 8)));
    }
    for (; index + 8 <= count; index += 8) {
        const __m128i low = mixed(index);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(line + index), _mm_packus_epi16(low, low));
    }
#endif
    for (; index < count; ++index) {
        const auto mixed = static_cast<std::uint16_t>(static_cast<std::uint16_t>((std::uint32_t(upper[index]) * upperWeight) >> 16)
            + static_cast<std::uint16_t>((std::uint32_t(lower[index]) * lowerWeight) >> 16));
        line[index] = static_cast<uchar>((mixed + unit / 2) >> 8);
    }
}

}

bool bilinearScaledInto(const QImage& source, const QRect& sourceArea, double scale, double offsetX, double offsetY, QImage& target,
    const QRect& targetArea, BilinearScalingBuffers& buffers)
{
    const QRect from = sourceArea.intersected(source.rect());
    const QRect into = targetArea.intersected(target.rect());
    if (source.isNull() || target.isNull() || source.format() != imagePixelFormat || target.format() != imagePixelFormat || from.isEmpty()
        || into.isEmpty() || !std::isfinite(scale) || !(scale > 0) || !std::isfinite(offsetX) || !std::isfinite(offsetY))
        return false;
    try {
        const std::size_t width = std::size_t(into.width());
        buffers.columns.resize(width);
        buffers.weights.resize(width);
        buffers.upper.resize(width * channelCount);
        buffers.lower.resize(width * channelCount);
        for (std::size_t index = 0; index < width; ++index) {
            const Tap tap = tapAt((into.left() + double(index) + 0.5 - offsetX) / scale, from.left(), from.right());
            buffers.columns[index] = tap.index;
            buffers.weights[index] = static_cast<std::uint16_t>(tap.weight);
        }
        // A target larger than the caches could hold is written past them: it is not read again before
        // it is written whole, and fetching its lines first would double what goes through memory. A
        // smaller one stays in the caches for whoever draws over it next.
        const bool streamed = width * std::size_t(into.height()) * channelCount > streamedTargetBytes;
        // The two interpolated source rows are kept while consecutive target rows fall between them.
        int upperRow = -1;
        int lowerRow = -1;
        for (int row = into.top(); row <= into.bottom(); ++row) {
            const Tap tap = tapAt((row + 0.5 - offsetY) / scale, from.top(), from.bottom());
            const int next = std::min(tap.index + 1, from.bottom());
            if (tap.index != upperRow) {
                if (tap.index == lowerRow)
                    std::swap(buffers.upper, buffers.lower);
                else
                    interpolateRow(source.constScanLine(tap.index), buffers, from.right(), buffers.upper);
                upperRow = tap.index;
                lowerRow = -1;
            }
            if (next != lowerRow) {
                interpolateRow(source.constScanLine(next), buffers, from.right(), buffers.lower);
                lowerRow = next;
            }
            uchar* line = target.scanLine(row) + std::size_t(into.left()) * channelCount;
            // The row weights as fractions of 65536, the upper one held below it: the high halves of
            // 16-bit products are what the processor multiplies many of at once.
            const auto lowerWeight = static_cast<std::uint16_t>(tap.weight * unit);
            const auto upperWeight = static_cast<std::uint16_t>(std::min(unit * unit - tap.weight * unit, 65535));
            const std::uint16_t* upper = buffers.upper.data();
            const std::uint16_t* lower = buffers.lower.data();
            mixRows(upper, lower, upperWeight, lowerWeight, line, width * channelCount, streamed);
        }
#if defined(__SSE2__)
        // The streamed stores are seen by every reader of the target before this returns.
        _mm_sfence();
#endif
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}
