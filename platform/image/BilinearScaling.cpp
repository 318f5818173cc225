#include "platform/image/BilinearScaling.h"

#include "platform/exec/ProcessorFeatures.h"
#include "platform/image/ImageFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__linux__)
#include <immintrin.h>
#define KV_HAS_AVX2_MIX 1
#endif

namespace kestrovane {

namespace {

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

#ifdef KV_HAS_AVX2_MIX
// The neighbour pairs of columns `at` and `at` + 1 widened in one register and weighed: quadwords
// [first left, first right | second left, second right].
__attribute__((target("avx2"))) __m256i weighedPairs(const uchar* line, const int* columns, const std::uint16_t* pairWeights, std::size_t at)
{
    const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + std::size_t(columns[at]) * imageChannelCount));
    const __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + std::size_t(columns[at + 1]) * imageChannelCount));
    const __m256i pixels = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(first, second));
    return _mm256_mullo_epi16(pixels, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairWeights + at * 2 * imageChannelCount)));
}

// Four target columns at a time, for processors with AVX2, the halves of each weighed pair added. How
// many columns it wrote.
__attribute__((target("avx2"))) std::size_t interpolateFourAtATime(const uchar* line, const int* columns, const std::uint16_t* pairWeights, std::size_t count,
    std::uint16_t* into)
{
    std::size_t index = 0;
    for (; index + 4 <= count; index += 4) {
        const __m256i ab = weighedPairs(line, columns, pairWeights, index);
        const __m256i cd = weighedPairs(line, columns, pairWeights, index + 2);
        // The sums lie as A, C | B, D.
        const __m256i sums = _mm256_add_epi16(_mm256_unpacklo_epi64(ab, cd), _mm256_unpackhi_epi64(ab, cd));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(into + index * imageChannelCount), _mm256_permute4x64_epi64(sums, 0xd8));
    }
    return index;
}
#endif

// One source row interpolated across the target columns, each channel scaled by 256. The first `paired`
// columns have their right neighbour on the line, so both neighbours are read in one load.
void interpolateRow(const uchar* line, const BilinearScalingBuffers& buffers, std::size_t paired, int lastColumn, std::uint16_t* into)
{
    const std::size_t count = buffers.columns.size();
    const int* columns = buffers.columns.data();
    const std::uint16_t* pairWeights = buffers.pairWeights.data();
    std::size_t index = 0;
#ifdef KV_HAS_AVX2_MIX
    if (processorHasAvx2())
        index = interpolateFourAtATime(line, columns, pairWeights, paired, into);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; index < paired; ++index) {
        const __m128i pair = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + std::size_t(columns[index]) * imageChannelCount)), zero);
        const __m128i products = _mm_mullo_epi16(pair, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairWeights + index * 2 * imageChannelCount)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(into + index * imageChannelCount), _mm_add_epi16(products, _mm_srli_si128(products, 8)));
    }
#endif
    for (; index < count; ++index) {
        const int column = columns[index];
        const int weight = pairWeights[index * 2 * imageChannelCount + imageChannelCount];
        const uchar* left = line + std::size_t(column) * imageChannelCount;
        const uchar* right = line + std::size_t(std::min(column + 1, lastColumn)) * imageChannelCount;
        std::uint16_t* out = into + index * imageChannelCount;
        for (int channel = 0; channel < imageChannelCount; ++channel)
            out[channel] = static_cast<std::uint16_t>(left[channel] * (unit - weight) + right[channel] * weight);
    }
}

// Two interpolated rows and their weights as fractions of 65536, the upper one held below it: the high
// halves of 16-bit products are what the processor multiplies many of at once. Every channel is rounded
// alike, so a colour never rises above its alpha.
struct RowMix {
    const std::uint16_t* upper;
    const std::uint16_t* lower;
    std::uint16_t upperWeight;
    std::uint16_t lowerWeight;
};

#ifdef KV_HAS_AVX2_MIX
// Sixteen channels of the mix, in registers twice as wide as SSE2's.
__attribute__((target("avx2"))) __m256i mixedSixteen(const RowMix& mix, std::size_t at, __m256i upperWeights, __m256i lowerWeights)
{
    const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix.upper + at));
    const __m256i bottom = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix.lower + at));
    const __m256i sum = _mm256_add_epi16(_mm256_mulhi_epu16(top, upperWeights), _mm256_mulhi_epu16(bottom, lowerWeights));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(unit / 2)), 8);
}

// The whole blocks of 32 channels of from...to − 1, for processors with AVX2; where it stopped. The
// packing keeps the halves of each register apart, so their quarters are put back in order.
__attribute__((target("avx2"))) std::size_t mixWideBlocks(const RowMix& mix, uchar* line, std::size_t from, std::size_t to, bool streamed)
{
    const __m256i upperWeights = _mm256_set1_epi16(static_cast<short>(mix.upperWeight));
    const __m256i lowerWeights = _mm256_set1_epi16(static_cast<short>(mix.lowerWeight));
    std::size_t index = from;
    for (; index + 32 <= to; index += 32) {
        const __m256i packed = _mm256_packus_epi16(mixedSixteen(mix, index, upperWeights, lowerWeights), mixedSixteen(mix, index + 16, upperWeights, lowerWeights));
        const __m256i bytes = _mm256_permute4x64_epi64(packed, 0xd8);
        if (streamed)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(line + index), bytes);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + index), bytes);
    }
    return index;
}
#endif

// Mixes channels from...to − 1 of the rows into the line; `streamed` only over whole aligned cache lines.
void mixSpan(const RowMix& mix, uchar* line, std::size_t from, std::size_t to, [[maybe_unused]] bool streamed)
{
    std::size_t index = from;
#ifdef KV_HAS_AVX2_MIX
    if (processorHasAvx2())
        index = mixWideBlocks(mix, line, index, to, streamed);
#endif
#if defined(__SSE2__)
    const __m128i upperWeights = _mm_set1_epi16(static_cast<short>(mix.upperWeight));
    const __m128i lowerWeights = _mm_set1_epi16(static_cast<short>(mix.lowerWeight));
    const __m128i half = _mm_set1_epi16(unit / 2);
    auto mixed = [&](std::size_t at) {
        const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix.upper + at));
        const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix.lower + at));
        const __m128i sum = _mm_add_epi16(_mm_mulhi_epu16(top, upperWeights), _mm_mulhi_epu16(bottom, lowerWeights));
        return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
    };
    for (; index + 16 <= to; index += 16) {
        const __m128i bytes = _mm_packus_epi16(mixed(index), mixed(index + 8));
        if (streamed)
            _mm_stream_si128(reinterpret_cast<__m128i*>(line + index), bytes);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + index), bytes);
    }
    for (; index + 8 <= to; index += 8) {
        const __m128i low = mixed(index);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(line + index), _mm_packus_epi16(low, low));
    }
#endif
    for (; index < to; ++index) {
        const auto mixed = static_cast<std::uint16_t>(static_cast<std::uint16_t>((std::uint32_t(mix.upper[index]) * mix.upperWeight) >> 16)
            + static_cast<std::uint16_t>((std::uint32_t(mix.lower[index]) * mix.lowerWeight) >> 16));
        line[index] = static_cast<uchar>((mixed + unit / 2) >> 8);
    }
}

// Mixes the rows into `count` bytes of the line. Streamed, the whole cache lines it covers are written
// past the caches and only the parts of lines at its ends through them: a cache line written in part
// past the caches would be read back from memory to be completed.
void mixRows(const RowMix& mix, uchar* line, std::size_t count, bool streamed)
{
    constexpr std::size_t cacheLine = 64;
    std::size_t first = count;
    std::size_t end = count;
    if (streamed) {
        first = std::min(count, (cacheLine - reinterpret_cast<std::uintptr_t>(line) % cacheLine) % cacheLine);
        end = first + (count - first) / cacheLine * cacheLine;
    }
    mixSpan(mix, line, 0, first, false);
    mixSpan(mix, line, first, end, true);
    mixSpan(mix, line, end, count, false);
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
        buffers.pairWeights.resize(width * 2 * imageChannelCount);
        buffers.upper.resize(width * imageChannelCount);
        buffers.lower.resize(width * imageChannelCount);
        std::size_t paired = 0;
        for (std::size_t index = 0; index < width; ++index) {
            const Tap tap = tapAt((into.left() + double(index) + 0.5 - offsetX) / scale, from.left(), from.right());
            buffers.columns[index] = tap.index;
            std::uint16_t* weights = &buffers.pairWeights[index * 2 * imageChannelCount];
            std::fill(weights, weights + imageChannelCount, static_cast<std::uint16_t>(unit - tap.weight));
            std::fill(weights + imageChannelCount, weights + 2 * imageChannelCount, static_cast<std::uint16_t>(tap.weight));
            // The columns only grow, so those with a right neighbour on the line come first.
            if (tap.index < from.right())
                paired = index + 1;
        }
        // A target larger than the caches could hold is written past them: it is not read again before
        // it is written whole, and fetching its lines first would double what goes through memory. A
        // smaller one stays in the caches for whoever draws over it next.
        const bool streamed = width * std::size_t(into.height()) * imageChannelCount > streamedTargetBytes;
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
                    interpolateRow(source.constScanLine(tap.index), buffers, paired, from.right(), buffers.upper.data());
                upperRow = tap.index;
                lowerRow = -1;
            }
            if (next != lowerRow) {
                interpolateRow(source.constScanLine(next), buffers, paired, from.right(), buffers.lower.data());
                lowerRow = next;
            }
            uchar* line = target.scanLine(row) + std::size_t(into.left()) * imageChannelCount;
            const RowMix mix { buffers.upper.data(), buffers.lower.data(), static_cast<std::uint16_t>(std::min(unit * unit - tap.weight * unit, 65535)),
                static_cast<std::uint16_t>(tap.weight * unit) };
            mixRows(mix, line, width * imageChannelCount, streamed);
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
