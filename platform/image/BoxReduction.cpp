#include "platform/image/BoxReduction.h"

#include "platform/exec/ProcessorFeatures.h"
#include "platform/image/ImageFormat.h"

#include <algorithm>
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

constexpr int channelCount = 4;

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

// Sums the blocks of one band of rows into the target row: first each column down the band, bytes in
// memory order in lanes the processor adds many of at once, then the columns of each block. Integer
// sums do not depend on their order, so this is exactly the sum block by block. The channels are
// treated alike, so the bytes are summed whatever the channel order is.
template<typename Lane>
void reduceBand(const QImage& source, int firstRow, int rowCount, int factor, uchar* targetLine, std::vector<Lane>& columns)
{
    const int width = source.width();
    const std::size_t count = std::size_t(width) * channelCount;
    const int targetWidth = (width + factor - 1) / factor;
    columns.assign(count, 0);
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
    for (int row = firstRow; row < firstRow + rowCount; ++row) {
        const uchar* line = source.constScanLine(row);
        for (std::size_t index = summed; index < count; ++index)
            sums[index] = static_cast<Lane>(sums[index] + line[index]);
    }
    for (int block = 0; block < targetWidth; ++block) {
        const int end = std::min(width, (block + 1) * factor);
        std::uint32_t sum[channelCount] = {};
        for (int column = block * factor; column < end; ++column) {
            const Lane* pixel = sums + std::size_t(column) * channelCount;
            for (int channel = 0; channel < channelCount; ++channel)
                sum[channel] += pixel[channel];
        }
        const std::uint32_t pixels = std::uint32_t(rowCount) * std::uint32_t(end - block * factor);
        uchar* pixel = targetLine + std::size_t(block) * channelCount;
        // Every channel is rounded alike, so a colour never rises above its alpha.
        for (int channel = 0; channel < channelCount; ++channel)
            pixel[channel] = static_cast<uchar>((sum[channel] + pixels / 2) / pixels);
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
