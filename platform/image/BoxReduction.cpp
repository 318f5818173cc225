#include "platform/image/BoxReduction.h"

#include "platform/exec/ProcessorFeatures.h"
#include "platform/image/ImageFormat.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__linux__)
#include <immintrin.h>
#define KV_HAS_AVX2_SUMS 1
#endif

namespace kestrovane {

namespace {

// A column sum of up to 257 bytes fits 16 bits, so a band of that many rows sums in narrow lanes.
constexpr int narrowBandRows = 257;

#ifdef KV_HAS_AVX2_SUMS
// The column sums of a band of up to 257 rows for the whole blocks of 64 bytes at the start of its rows,
// for processors with AVX2: a cache line of each row at a time, its bytes widened as they are loaded.
// The rows are read across the band, a pattern the processor does not foresee, so each row's line eight
// ahead is asked for while the current ones are summed. How many bytes it summed.
__attribute__((target("avx2"))) std::size_t sumColumnBlocks(const uchar* first, std::ptrdiff_t stride, int rowCount, std::size_t count, std::uint16_t* sums)
{
    std::size_t summed = 0;
    for (; summed + 64 <= count; summed += 64) {
        __m256i a = _mm256_setzero_si256();
        __m256i b = a;
        __m256i c = a;
        __m256i d = a;
        const uchar* bytes = first + summed;
        for (int row = 0; row < rowCount; ++row, bytes += stride) {
            _mm_prefetch(reinterpret_cast<const char*>(bytes + 512), _MM_HINT_T0);
            a = _mm256_add_epi16(a, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))));
            b = _mm256_add_epi16(b, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16))));
            c = _mm256_add_epi16(c, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32))));
            d = _mm256_add_epi16(d, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 48))));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + summed), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + summed + 16), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + summed + 32), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + summed + 48), d);
    }
    return summed;
}
#endif

// The rounded mean of `pixels` pixels whose channel sums are spread over `columns` columns of
// `sums`, stored as one pixel; `reciprocal` is 1 / `pixels`. Every channel is rounded alike, so a colour never rises above its alpha.
// The quotient comes from a multiplication by the reciprocal in doubles, which gives the integer
// quotient exactly: the numerator is offset by a half, so it lies at least 0.5 / pixels away from a
// whole multiple, far beyond a double's rounding error for any image's block.
template<typename Lane>
void storeMean(const Lane* sums, int columns, std::uint32_t pixels, double reciprocal, uchar* pixel)
{
    const std::uint32_t half = pixels / 2;
#if defined(__SSE2__)
    // Signed 32-bit lanes hold every sum of a block of fewer than 2^23 pixels.
    if (pixels < (1u << 23)) {
        const __m128i zero = _mm_setzero_si128();
        __m128i sum = _mm_set1_epi32(static_cast<int>(half));
        for (int column = 0; column < columns; ++column) {
            const Lane* at = sums + std::size_t(column) * imageChannelCount;
            if constexpr (std::is_same_v<Lane, std::uint16_t>)
                sum = _mm_add_epi32(sum, _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), zero));
            else
                sum = _mm_add_epi32(sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
        }
        const __m128d scale = _mm_set1_pd(reciprocal);
        const __m128d offset = _mm_set1_pd(0.5);
        auto quotients = [&](__m128i two) { return _mm_cvttpd_epi32(_mm_mul_pd(_mm_add_pd(_mm_cvtepi32_pd(two), offset), scale)); };
        const __m128i means = _mm_unpacklo_epi64(quotients(sum), quotients(_mm_srli_si128(sum, 8)));
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(means, zero), zero));
        std::memcpy(pixel, &bytes, imageChannelCount);
        return;
    }
#endif
    std::uint64_t sum[imageChannelCount] = {};
    for (int column = 0; column < columns; ++column)
        for (int channel = 0; channel < imageChannelCount; ++channel)
            sum[channel] += sums[std::size_t(column) * imageChannelCount + channel];
    for (int channel = 0; channel < imageChannelCount; ++channel)
        pixel[channel] = static_cast<uchar>((double(sum[channel] + half) + 0.5) * reciprocal);
}

// Sums the blocks of one band of rows into the target row: first each column down the band, bytes in
// memory order in lanes the processor adds many of at once, then the columns of each block. Integer
// sums do not depend on their order, so this is exactly the sum block by block. The channels are
// treated alike, so the bytes are summed whatever the channel order is.
template<typename Lane>
void reduceBand(const QImage& source, int firstRow, int rowCount, int factor, uchar* targetLine, std::vector<Lane>& columns)
{
    const int width = source.width();
    const std::size_t count = std::size_t(width) * imageChannelCount;
    const int targetWidth = (width + factor - 1) / factor;
    columns.resize(count);
    Lane* sums = columns.data();
    std::size_t summed = 0;
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Lane, std::uint16_t>) {
        // Sixteen columns at a time down the whole band, in registers: the band's rows are read side
        // by side once, and the sums are stored once instead of once per row.
        const uchar* first = source.constScanLine(firstRow);
        const auto stride = static_cast<std::ptrdiff_t>(source.bytesPerLine());
#ifdef KV_HAS_AVX2_SUMS
        if (processorHasAvx2())
            summed = sumColumnBlocks(first, stride, rowCount, count, sums);
#endif
        const __m128i zero = _mm_setzero_si128();
        for (; summed + 16 <= count; summed += 16) {
            __m128i low = zero;
            __m128i high = zero;
            const uchar* bytes = first + summed;
            for (int row = 0; row < rowCount; ++row, bytes += stride) {
                const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
                low = _mm_add_epi16(low, _mm_unpacklo_epi8(sixteen, zero));
                high = _mm_add_epi16(high, _mm_unpackhi_epi8(sixteen, zero));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + summed), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + summed + 8), high);
        }
    }
#endif
    // The columns the wide passes left, summed one row after another.
    std::fill(sums + summed, sums + count, Lane(0));
    for (int row = firstRow; row < firstRow + rowCount; ++row) {
        const uchar* line = source.constScanLine(row);
        for (std::size_t index = summed; index < count; ++index)
            sums[index] = static_cast<Lane>(sums[index] + line[index]);
    }
    // Only the last block of a row may be narrower than the factor.
    const std::uint32_t wholeBlock = std::uint32_t(rowCount) * std::uint32_t(factor);
    const double wholeReciprocal = 1.0 / wholeBlock;
    for (int block = 0; block < targetWidth; ++block) {
        const int begin = block * factor;
        const int end = std::min(width, begin + factor);
        const std::uint32_t pixels = std::uint32_t(rowCount) * std::uint32_t(end - begin);
        storeMean(sums + std::size_t(begin) * imageChannelCount, end - begin, pixels, pixels == wholeBlock ? wholeReciprocal : 1.0 / pixels,
            targetLine + std::size_t(block) * imageChannelCount);
    }
}

}

bool boxReducedInto(const QImage& source, int factor, QImage& target)
{
    BoxReductionBuffers buffers;
    return boxReducedInto(source, factor, target, buffers);
}

bool boxReducedInto(const QImage& source, int factor, QImage& target, BoxReductionBuffers& buffers)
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
        for (int row = 0; row < size.height(); ++row) {
            const int rows = std::min(factor, source.height() - row * factor);
            if (rows <= narrowBandRows)
                reduceBand(source, row * factor, rows, factor, target.scanLine(row), buffers.narrowColumnSums);
            else
                reduceBand(source, row * factor, rows, factor, target.scanLine(row), buffers.columnSums);
        }
        return true;
    } catch (const std::bad_alloc&) {
        target = QImage();
        return false;
    }
}

}
