#include "platform/image/ProjectedImageRenderer.h"

#include "platform/exec/ForkJoinPool.h"
#include "platform/exec/ProcessorFeatures.h"
#include "platform/exec/WorkerPool.h"
#include "platform/image/SourceOverBlend.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__linux__)
#include <immintrin.h>
#define KV_PROJECTION_AVX2 1
#endif

namespace kestrovane::ProjectedImageRenderer {

namespace {

// Few enough rows that the bands in flight, made ahead by workers and drawn by the calling thread, are
// still in the cache when they are drawn.
constexpr int rowsPerBand = 16;
// Pixels whose source positions are worked out together, in a loop the compiler turns into vector code.
constexpr int chunkPixels = 64;
// Source positions are fixed point with 8 bits of fraction, the weights of the bilinear blend.
constexpr int fractionBits = 8;
constexpr int unit = 1 << fractionBits;
// The texels of a source row that a window holds.
constexpr int windowTexels = 16;
// Larger sources are not drawn: their fixed-point positions would not fit in 32 bits.
constexpr int largestSide = 1 << 22;
// Positions stepped along a row in single precision stay within a thousandth of a pixel on sources
// no larger than this.
constexpr int linearSide = 1 << 13;

// Where on a row a linear condition a + b·x > 0 holds, narrowing [from, to).
void narrow(double a, double b, double& from, double& to)
{
    if (b == 0) {
        if (!(a > 0))
            to = from;
        return;
    }
    const double edge = -a / b;
    if (b > 0)
        from = std::max(from, edge);
    else
        to = std::min(to, edge);
}

// The underlay on one target row: its columns, the row of its picture blended between the two source
// rows about the target row (a clear texel on either side), and where along it each column samples.
struct UnderlayRow {
    int first = 0;
    int last = 0;
    const std::uint32_t* texels = nullptr;
    // Fixed point with 16 bits of fraction: the picture column of target column 0, and the step.
    std::int64_t start = 0;
    std::int64_t step = 0;
    int width = 0;
};

// Where the rows of a projection go: a whole picture, or a band whose first row is `origin`.
struct Rows {
    std::uint8_t* bits = nullptr;
    qsizetype stride = 0;
    int origin = 0;
    std::uint32_t* operator()(int y) const { return reinterpret_cast<std::uint32_t*>(bits + (y - origin) * stride); }
};

// The work of one projection, shared with the pool's tasks, which may start after it is done.
struct Projection {
    const std::uint8_t* source = nullptr;
    qsizetype sourceStride = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
    std::uint8_t* target = nullptr;
    qsizetype targetStride = 0;
    int targetWidth = 0;
    int bands = 0;
    int firstRow = 0;
    int lastRow = 0;
    // Without a source (one whose transform cannot be inverted) only the underlay shows.
    bool hasSource = true;
    // Eight pixels sampled at a time, their texels gathered by 32-bit offsets: for processors with
    // AVX2, and sources whose bytes those offsets reach.
    bool wideSampling = false;
    // Rows stepped along read their texels from windows of a few source rows: for processors with
    // AVX-512.
    bool windowSampling = false;
    // The underlay's picture and its rectangle in target pixels; none without a picture.
    const std::uint8_t* underlay = nullptr;
    qsizetype underlayStride = 0;
    int underlayWidth = 0;
    int underlayHeight = 0;
    double underlayLeft = 0, underlayTop = 0, underlayColumnsPerPixel = 0, underlayRowsPerPixel = 0;
    // Target pixel coordinates to homogeneous source coordinates; where w is not positive, the point lies
    // behind the eye, as Qt takes it.
    double m11 = 1, m12 = 0, m13 = 0, m21 = 0, m22 = 1, m23 = 0, m31 = 0, m32 = 0, m33 = 1;

    std::atomic<int> nextBand { 0 };

    void drawBands()
    {
        for (int band = nextBand.fetch_add(1); band < bands; band = nextBand.fetch_add(1)) {
            const int from = firstRow + band * rowsPerBand;
            int left = targetWidth, right = 0;
            drawRows(from, std::min(from + rowsPerBand, lastRow), Rows { target, targetStride, 0 }, left, right);
        }
    }

    // One band of rows into a picture of a band's rows; the part of it that shows anything, in target pixels.
    QRect drawBand(int band, Rows picture) const
    {
        const int from = firstRow + band * rowsPerBand;
        const int to = std::min(from + rowsPerBand, lastRow);
        picture.origin = from;
        int left = targetWidth, right = 0;
        drawRows(from, to, picture, left, right);
        return left < right ? QRect(left, from, right - left, to - from) : QRect();
    }

    std::uint32_t* targetRow(int y) const { return reinterpret_cast<std::uint32_t*>(target + y * targetStride); }
    const std::uint32_t* sourceRow(int y) const { return reinterpret_cast<const std::uint32_t*>(source + y * sourceStride); }

    // The rows in blocks of a few columns: a block reads only a small patch of the source, which stays
    // in the cache from row to row, where whole rows of a turned picture would walk across many lines of
    // the source each and read every one of them from memory again. The columns that show anything are
    // widened into [coveredLeft, coveredRight).
    void drawRows(int from, int to, const Rows& rows, int& coveredLeft, int& coveredRight) const
    {
        int firsts[rowsPerBand];
        int lasts[rowsPerBand];
        UnderlayRow unders[rowsPerBand];
        thread_local std::vector<std::uint32_t> underlayTexels;
        if (underlay)
            underlayTexels.resize(static_cast<std::size_t>(rowsPerBand) * (underlayWidth + 3));
        int left = targetWidth, right = 0;
        for (int y = from; y < to; ++y) {
            int& first = firsts[y - from];
            int& last = lasts[y - from];
            coveredSpan(y, first, last);
            UnderlayRow& under = unders[y - from];
            if (underlay)
                underlayRow(y, underlayTexels.data() + static_cast<std::size_t>(y - from) * (underlayWidth + 3), under);
            std::uint32_t* row = rows(y);
            std::fill(row, row + first, 0u);
            std::fill(row + std::max(first, last), row + targetWidth, 0u);
            if (first < last)
                left = std::min(left, first), right = std::max(right, last);
            if (under.first < under.last) {
                // The underlay where the source does not draw; under the source it is blended below.
                const auto drawUnderlay = [&](int a, int b) {
                    if (a < b)
                        underlaySpan(under, a, b - a, row + a);
                };
                drawUnderlay(under.first, first < last ? std::min(under.last, first) : under.last);
                if (first < last)
                    drawUnderlay(std::max(under.first, last), under.last);
                coveredLeft = std::min(coveredLeft, under.first), coveredRight = std::max(coveredRight, under.last);
            }
        }
        if (left < right)
            coveredLeft = std::min(coveredLeft, left), coveredRight = std::max(coveredRight, right);
        alignas(32) std::int32_t xs[chunkPixels];
        alignas(32) std::int32_t ys[chunkPixels];
        for (int block = left; block < right; block += chunkPixels) {
            for (int y = from; y < to; ++y) {
                const int start = std::max(block, firsts[y - from]);
                const int end = std::min(block + chunkPixels, lasts[y - from]);
                if (start >= end)
                    continue;
                const bool opaque = sampleRow(y, start, end, rows(y) + start, xs, ys);
                const UnderlayRow& under = unders[y - from];
                std::uint32_t* row = rows(y);
                // The underlay shows only through what the source leaves translucent.
                const int through = opaque ? start : std::min(end, under.last);
                for (int column = std::max(start, under.first); column < through; column += 4) {
                    const int count = std::min(4, through - column);
                    std::uint32_t opaque = 0xffffffffu;
                    for (int k = 0; k < count; ++k)
                        opaque &= row[column + k];
                    if (opaque >= 0xff000000u)
                        continue;
                    for (int k = 0; k < count; ++k)
                        if (row[column + k] < 0xff000000u)
                            row[column + k] = SourceOverBlend::pixel(row[column + k], underlayAt(under, column + k));
                }
            }
        }
    }

    // The underlay's picture blended down to the target row's centre, with a clear texel before and two
    // after it, and the columns of the row it covers.
    void underlayRow(int y, std::uint32_t* texels, UnderlayRow& row) const
    {
        const double sy = (y + 0.5 - underlayTop) * underlayRowsPerPixel - 0.5;
        if (!(sy > -1) || !(sy < underlayHeight))
            return;
        const int y0 = static_cast<int>(std::floor(sy));
        const auto weight = static_cast<std::uint32_t>(std::clamp(std::lround((sy - y0) * unit), 0L, static_cast<long>(unit)));
        const auto* upper = y0 >= 0 ? reinterpret_cast<const std::uint32_t*>(underlay + y0 * underlayStride) : nullptr;
        const auto* lower = y0 + 1 < underlayHeight ? reinterpret_cast<const std::uint32_t*>(underlay + (y0 + 1) * underlayStride) : nullptr;
        texels[0] = 0;
        int column = 0;
#if defined(__SSE2__)
        // Four at a time as `lerp` blends them, where both rows lie in the picture.
        if (upper && lower) {
            const __m128i down = _mm_set1_epi16(static_cast<short>(weight));
            const __m128i up = _mm_set1_epi16(static_cast<short>(unit - weight));
            const __m128i evenBytes = _mm_set1_epi32(0x00ff00ff);
            const auto mix = [&](__m128i p, __m128i q) { return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(p, up), _mm_mullo_epi16(q, down)), fractionBits); };
            for (; column + 4 <= underlayWidth; column += 4) {
                const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + column));
                const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + column));
                const __m128i rb = mix(_mm_and_si128(p, evenBytes), _mm_and_si128(q, evenBytes));
                const __m128i ga = mix(_mm_srli_epi16(p, 8), _mm_srli_epi16(q, 8));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + column + 1), _mm_or_si128(rb, _mm_slli_epi16(ga, 8)));
            }
        }
#endif
        for (; column < underlayWidth; ++column)
            texels[column + 1] = lerp(upper ? upper[column] : 0, lower ? lower[column] : 0, weight);
        texels[underlayWidth + 1] = texels[underlayWidth + 2] = 0;
        // A shadow's picture is clear beyond the reach of its blur: only the texels between the first and
        // the last that show anything are sampled.
        int shown = 1, lastShown = underlayWidth;
        while (shown <= lastShown && texels[shown] == 0)
            ++shown;
        while (lastShown >= shown && texels[lastShown] == 0)
            --lastShown;
        if (shown > lastShown)
            return;
        // The picture column of a target column's centre, (x + 0.5 − left) · columnsPerPixel − 0.5 in fixed
        // point, blends the texels after it at `column + 1` and `column + 2`: on the columns [first, last)
        // it lies in [shown − 2, lastShown − 1], and beyond them every sample is clear.
        row.start = std::llround(((0.5 - underlayLeft) * underlayColumnsPerPixel - 0.5) * 65536.0);
        row.step = std::max<std::int64_t>(1, std::llround(underlayColumnsPerPixel * 65536.0));
        const auto firstAtOrAbove = [&](std::int64_t position) {
            const std::int64_t x = position - row.start <= 0 ? -((row.start - position) / row.step) : (position - row.start + row.step - 1) / row.step;
            return static_cast<int>(std::clamp<std::int64_t>(x, 0, targetWidth));
        };
        row.first = firstAtOrAbove((static_cast<std::int64_t>(shown) - 2) * 65536);
        row.last = firstAtOrAbove(static_cast<std::int64_t>(lastShown) * 65536);
        row.texels = texels;
        row.width = underlayWidth;
    }

    // `count` underlay pixels from column x on, all inside the row's columns; four at a time.
    static void underlaySpan(const UnderlayRow& row, int x, int count, std::uint32_t* pixels)
    {
        int index = 0;
#if defined(__SSE2__)
        // Positions relative to the first column's fit in 32 bits: the picture is at most a few thousand wide.
        const std::int64_t base = row.start + row.step * x;
        if (row.width < (1 << 14) && row.step < (1 << 24) && static_cast<std::int64_t>(count) * row.step < (std::int64_t { 1 } << 30)) {
            const __m128i firstPosition = _mm_set1_epi32(static_cast<int>(base + 65536));
            const __m128i steps = _mm_set_epi32(static_cast<int>(3 * row.step), static_cast<int>(2 * row.step), static_cast<int>(row.step), 0);
            const __m128i fraction = _mm_set1_epi32(unit - 1);
            const __m128i full = _mm_set1_epi16(unit);
            const __m128i evenBytes = _mm_set1_epi32(0x00ff00ff);
            alignas(16) std::int32_t columns[4];
            for (; index + 4 <= count; index += 4) {
                // Shifted by one column, so that the clear texel before the picture is column 0.
                const __m128i position = _mm_add_epi32(_mm_add_epi32(firstPosition, _mm_set1_epi32(static_cast<int>(row.step * index))), steps);
                _mm_store_si128(reinterpret_cast<__m128i*>(columns), _mm_srai_epi32(position, 16));
                __m128i pairs[4];
                for (int k = 0; k < 4; ++k)
                    pairs[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.texels + columns[k]));
                const __m128i firstHalf = _mm_unpacklo_epi32(pairs[0], pairs[1]);
                const __m128i secondHalf = _mm_unpacklo_epi32(pairs[2], pairs[3]);
                const __m128i left = _mm_unpacklo_epi64(firstHalf, secondHalf);
                const __m128i right = _mm_unpackhi_epi64(firstHalf, secondHalf);
                __m128i across = _mm_and_si128(_mm_srli_epi32(position, 8), fraction);
                across = _mm_or_si128(across, _mm_slli_epi32(across, 16));
                const __m128i back = _mm_sub_epi16(full, across);
                const auto mix = [&](__m128i p, __m128i q) {
                    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(p, back), _mm_mullo_epi16(q, across)), fractionBits);
                };
                const __m128i rb = mix(_mm_and_si128(left, evenBytes), _mm_and_si128(right, evenBytes));
                const __m128i ga = mix(_mm_srli_epi16(left, 8), _mm_srli_epi16(right, 8));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + index), _mm_or_si128(rb, _mm_slli_epi16(ga, 8)));
            }
        }
#endif
        for (; index < count; ++index)
            pixels[index] = underlayAt(row, x + index);
    }

    static std::uint32_t underlayAt(const UnderlayRow& row, int x)
    {
        const std::int64_t position = row.start + row.step * x;
        const auto column = static_cast<int>(std::clamp<std::int64_t>(position >> 16, -1, row.width));
        // Clamped, the weight no longer matters: both texels are clear.
        const auto weight = static_cast<std::uint32_t>((position >> 8) & (unit - 1));
        return lerp(row.texels[column + 1], row.texels[column + 2], weight);
    }

    // The pixels of a row whose centres fall in front and within a pixel of the source: u/w − 0.5 in
    // (−1, width), the same for v, widened by a pixel against rounding; each pixel is still checked on
    // its own.
    void coveredSpan(int y, int& first, int& last) const
    {
        if (!hasSource) {
            first = last = 0;
            return;
        }
        const double cy = y + 0.5;
        // The homogeneous source point of the row's first pixel centre; each pixel further adds (m11, m12, m13).
        const double u = 0.5 * m11 + cy * m21 + m31;
        const double v = 0.5 * m12 + cy * m22 + m32;
        const double w = 0.5 * m13 + cy * m23 + m33;
        double from = 0, to = targetWidth;
        narrow(w, m13, from, to);
        narrow(u + 0.5 * w, m11 + 0.5 * m13, from, to);
        narrow((sourceWidth + 0.5) * w - u, (sourceWidth + 0.5) * m13 - m11, from, to);
        narrow(v + 0.5 * w, m12 + 0.5 * m13, from, to);
        narrow((sourceHeight + 0.5) * w - v, (sourceHeight + 0.5) * m13 - m12, from, to);
        first = from < to ? static_cast<int>(std::clamp(std::floor(from) - 1, 0.0, static_cast<double>(targetWidth))) : 0;
        last = from < to ? static_cast<int>(std::clamp(std::ceil(to) + 1, 0.0, static_cast<double>(targetWidth))) : 0;
    }

    // The pixels [start, end) of row y: from positions stepped along a curve where they can be, each
    // worked out on its own elsewhere. True when every pixel drawn is opaque.
    bool sampleRow(int y, int start, int end, std::uint32_t* pixels, std::int32_t* xs, std::int32_t* ys) const
    {
        const double cy = y + 0.5;
        // The homogeneous source point of the first pixel's centre.
        const double x = start + 0.5;
        const double u = x * m11 + cy * m21 + m31, v = x * m12 + cy * m22 + m32, w = x * m13 + cy * m23 + m33;
        const int count = end - start;
        if (steppedPositions(u, v, w, count, xs, ys)) {
#if defined(KV_PROJECTION_AVX2)
            if (windowSampling)
                return sampleInsideFromWindows(xs, ys, count, pixels);
#endif
            return sampleInside(xs, ys, count, pixels);
        }
#if defined(KV_PROJECTION_AVX2)
        if (wideSampling)
            return sampleEightAtATime(u, v, w, count, pixels);
#endif
        sourcePositions(u, v, w, count, xs, ys);
        sampleSpan(xs, ys, count, pixels);
        return false;
    }

    // The fixed-point source positions of `count` pixels from the homogeneous point of the first, where
    // all of them read inside the source: along a row the perspective bends their line so little that a
    // parabola through three of them worked out exactly (the first, the middle and the last) holds the
    // rest within a thousandth of a pixel, as a fourth tells, and they are stepped along it without a
    // division a pixel. False, with nothing written, where that does not hold.
    bool steppedPositions(double u, double v, double w, int count, std::int32_t* xs, std::int32_t* ys) const
    {
        if (count < 8 || sourceWidth > linearSide || sourceHeight > linearSide)
            return false;
        const int last = count - 1;
        const auto landing = [&](double i, double& sx, double& sy) {
            const double depth = w + i * m13;
            if (!(depth > 1e-6))
                return false;
            const double reciprocal = 1 / depth;
            sx = (u + i * m11) * reciprocal - 0.5;
            sy = (v + i * m12) * reciprocal - 0.5;
            return true;
        };
        const double middle = last / 2.0, quarter = last / 4.0;
        double x0, y0, xm, ym, x1, y1, xq, yq;
        if (!landing(0, x0, y0) || !landing(middle, xm, ym) || !landing(last, x1, y1) || !landing(quarter, xq, yq))
            return false;
        // Through (0, p0), (last / 2, pm), (last, p1): p(i) = p0 + i·(b + i·c).
        const auto parabola = [&](double p0, double pm, double p1, double& b, double& c) {
            c = 2 * (p1 - 2 * pm + p0) / (static_cast<double>(last) * last);
            b = (p1 - p0) / last - c * last;
        };
        double bx, cx, by, cy;
        parabola(x0, xm, x1, bx, cx);
        parabola(y0, ym, y1, by, cy);
        constexpr double closeEnough = 1.0 / 1024;
        if (!(std::abs(x0 + quarter * (bx + quarter * cx) - xq) < closeEnough) || !(std::abs(y0 + quarter * (by + quarter * cy) - yq) < closeEnough))
            return false;
        // Between its ends the parabola strays from their line by at most its bend at the middle.
        const double strayX = std::abs(cx) * middle * middle + closeEnough, strayY = std::abs(cy) * middle * middle + closeEnough;
        const auto inside = [&](double sx, double sy) { return sx >= strayX && sy >= strayY && sx < sourceWidth - 1 - strayX && sy < sourceHeight - 1 - strayY; };
        if (!inside(x0, y0) || !inside(x1, y1))
            return false;
        const float across[3] = { static_cast<float>(x0 * unit), static_cast<float>(bx * unit), static_cast<float>(cx * unit) };
        const float down[3] = { static_cast<float>(y0 * unit), static_cast<float>(by * unit), static_cast<float>(cy * unit) };
#if defined(KV_PROJECTION_AVX2)
        // Written as the windows read them, eight at a time: a read of eight positions written four at a
        // time waits for both writes to reach the cache.
        if (windowSampling) {
            steppedAlongEightAtATime(across[0], across[1], across[2], count, xs);
            steppedAlongEightAtATime(down[0], down[1], down[2], count, ys);
            return true;
        }
#endif
        steppedAlong(across[0], across[1], across[2], count, xs);
        steppedAlong(down[0], down[1], down[2], count, ys);
        return true;
    }

#if defined(KV_PROJECTION_AVX2)
    // The same as `steppedAlong`, eight at a time; each value is worked out by the same steps, so the
    // positions are the same. Built for AVX2 alone, without fused multiply-adds, which would round them
    // otherwise.
    __attribute__((target("avx2"), noinline)) static void steppedAlongEightAtATime(float p0, float b, float c, int count, std::int32_t* positions)
    {
        const __m256 start = _mm256_set1_ps(p0), slope = _mm256_set1_ps(b), bend = _mm256_set1_ps(c);
        __m256 i = _mm256_set_ps(7, 6, 5, 4, 3, 2, 1, 0);
        int index = 0;
        for (; index + 8 <= count; index += 8, i = _mm256_add_ps(i, _mm256_set1_ps(8)))
            _mm256_store_si256(reinterpret_cast<__m256i*>(positions + index),
                _mm256_cvttps_epi32(_mm256_add_ps(start, _mm256_mul_ps(i, _mm256_add_ps(slope, _mm256_mul_ps(i, bend))))));
        for (; index < count; ++index) {
            const auto at = static_cast<float>(index);
            positions[index] = static_cast<std::int32_t>(p0 + at * (b + at * c));
        }
    }
#endif

    // p0 + i·(b + i·c) for i in [0, count), truncated: the values are positive.
    static void steppedAlong(float p0, float b, float c, int count, std::int32_t* positions)
    {
        int index = 0;
#if defined(__SSE2__)
        const __m128 start = _mm_set1_ps(p0), slope = _mm_set1_ps(b), bend = _mm_set1_ps(c);
        __m128 i = _mm_set_ps(3, 2, 1, 0);
        for (; index + 4 <= count; index += 4, i = _mm_add_ps(i, _mm_set1_ps(4)))
            _mm_store_si128(reinterpret_cast<__m128i*>(positions + index),
                _mm_cvttps_epi32(_mm_add_ps(start, _mm_mul_ps(i, _mm_add_ps(slope, _mm_mul_ps(i, bend))))));
#endif
        for (; index < count; ++index) {
            const auto i = static_cast<float>(index);
            positions[index] = static_cast<std::int32_t>(p0 + i * (b + i * c));
        }
    }

#if defined(__SSE2__)
    // Asks for the texels some sixty columns on from one, two rows down: the block of columns after this
    // one reads them when it reaches the next row, which the processor does not see coming, and by then
    // they are in the cache. Where that lies past the source nothing is read.
    void askAhead(const std::uint8_t* texel) const
    {
        _mm_prefetch(reinterpret_cast<const char*>(texel + 2 * sourceStride + 256), _MM_HINT_T0);
    }
#endif

    // `count` pixels from positions that all read inside the source, four at a time; true when every one
    // drawn is opaque.
    bool sampleInside(const std::int32_t* xs, const std::int32_t* ys, int count, std::uint32_t* row) const
    {
        int index = 0;
        std::uint32_t opaque = 0xff000000u;
#if defined(__SSE2__)
        __m128i alphas = _mm_set1_epi32(-1);
        for (; index + 4 <= count; index += 4) {
            const __m128i fx = _mm_load_si128(reinterpret_cast<const __m128i*>(xs + index));
            const __m128i fy = _mm_load_si128(reinterpret_cast<const __m128i*>(ys + index));
            if ((index & 7) == 0)
                askAhead(reinterpret_cast<const std::uint8_t*>(sourceRow(ys[index] >> fractionBits) + (xs[index] >> fractionBits)));
            const __m128i pixels = blendFour(xs + index, ys + index, fx, fy);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + index), pixels);
            alphas = _mm_and_si128(alphas, pixels);
        }
        alignas(16) std::uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), alphas);
        opaque &= lanes[0] & lanes[1] & lanes[2] & lanes[3];
#endif
        for (; index < count; ++index) {
            row[index] = sample(xs[index], ys[index]);
            opaque &= row[index];
        }
        return opaque >= 0xff000000u;
    }

    // The fixed-point source positions of `count` pixels from the homogeneous point of the first (filled
    // up to a whole group of four); a pixel behind the eye or far outside gets a position outside the
    // source. Positions are shifted by 2 so that truncation floors, and held inside (0, side + 3) so that
    // the conversion is defined.
    void sourcePositions(double u, double v, double w, int count, std::int32_t* xs, std::int32_t* ys) const
    {
        const float u0 = static_cast<float>(u), v0 = static_cast<float>(v), w0 = static_cast<float>(w);
        const float du = static_cast<float>(m11), dv = static_cast<float>(m12), dw = static_cast<float>(m13);
        const float rightmost = static_cast<float>(sourceWidth + 3), lowest = static_cast<float>(sourceHeight + 3);
        constexpr float nearest = 1e-9f;
#if defined(__SSE2__)
        const __m128 steps = _mm_set_ps(3, 2, 1, 0);
        for (int index = 0; index < count; index += 4) {
            const __m128 i = _mm_add_ps(_mm_set1_ps(static_cast<float>(index)), steps);
            const __m128 depth = _mm_add_ps(_mm_set1_ps(w0), _mm_mul_ps(i, _mm_set1_ps(dw)));
            const __m128 inFront = _mm_cmpgt_ps(depth, _mm_set1_ps(nearest));
            const __m128 reciprocal = _mm_div_ps(_mm_set1_ps(1), _mm_max_ps(depth, _mm_set1_ps(nearest)));
            const auto fixedPoint = [&](float start, float step, float side) {
                __m128 position = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_set1_ps(start), _mm_mul_ps(i, _mm_set1_ps(step))), reciprocal), _mm_set1_ps(1.5f));
                // The second operand wins over a NaN.
                position = _mm_max_ps(_mm_min_ps(position, _mm_set1_ps(side)), _mm_setzero_ps());
                position = _mm_and_ps(position, inFront);
                return _mm_sub_epi32(_mm_cvttps_epi32(_mm_mul_ps(position, _mm_set1_ps(unit))), _mm_set1_epi32(2 * unit));
            };
            _mm_store_si128(reinterpret_cast<__m128i*>(xs + index), fixedPoint(u0, du, rightmost));
            _mm_store_si128(reinterpret_cast<__m128i*>(ys + index), fixedPoint(v0, dv, lowest));
        }
#else
        for (int index = 0; index < count; ++index) {
            const float i = static_cast<float>(index);
            const float depth = w0 + i * dw;
            const bool inFront = depth > nearest;
            const float reciprocal = 1.0f / (inFront ? depth : 1.0f);
            const auto fixedPoint = [&](float start, float step, float side) {
                float position = (start + i * step) * reciprocal + 1.5f;
                position = position < side ? position : side;
                position = position > 0 ? position : 0;
                return static_cast<std::int32_t>((inFront ? position : 0) * unit) - 2 * unit;
            };
            xs[index] = fixedPoint(u0, du, rightmost);
            ys[index] = fixedPoint(v0, dv, lowest);
        }
#endif
    }

    std::uint32_t texel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= sourceWidth || y >= sourceHeight)
            return 0;
        return sourceRow(y)[x];
    }

    // Bilinear between the four texels about the position, outside the source clear.
    std::uint32_t sample(std::int32_t fx, std::int32_t fy) const
    {
        if (fx <= -unit || fy <= -unit)
            return 0;
        const int x0 = fx >> fractionBits;
        const int y0 = fy >> fractionBits;
        if (x0 >= sourceWidth || y0 >= sourceHeight)
            return 0;
        const auto wx = static_cast<std::uint32_t>(fx & (unit - 1));
        const auto wy = static_cast<std::uint32_t>(fy & (unit - 1));
        if (static_cast<unsigned>(x0) < static_cast<unsigned>(sourceWidth - 1) && static_cast<unsigned>(y0) < static_cast<unsigned>(sourceHeight - 1)) {
            // Inside, the four texels are read without checks.
            const std::uint32_t* top = sourceRow(y0) + x0;
            const std::uint32_t* bottom = sourceRow(y0 + 1) + x0;
            return blend(top, bottom, wx, wy);
        }
        const std::uint32_t corners[4] = { texel(x0, y0), texel(x0 + 1, y0), texel(x0, y0 + 1), texel(x0 + 1, y0 + 1) };
        return blend(corners, corners + 2, wx, wy);
    }

    // The four channels of premultiplied pixels two at a time, 16 bits of room for each (no sum exceeds
    // 255 × 256); down the column, then across, as the four-pixel blend does.
    static std::uint32_t lerp(std::uint32_t p, std::uint32_t q, std::uint32_t t)
    {
        const std::uint32_t rb = (((p & 0x00ff00ffu) * (unit - t) + (q & 0x00ff00ffu) * t) >> fractionBits) & 0x00ff00ffu;
        const std::uint32_t ag = ((((p >> 8) & 0x00ff00ffu) * (unit - t) + ((q >> 8) & 0x00ff00ffu) * t) >> fractionBits) & 0x00ff00ffu;
        return rb | (ag << 8);
    }

    static std::uint32_t blend(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t wx, std::uint32_t wy)
    {
        return lerp(lerp(top[0], bottom[0], wy), lerp(top[1], bottom[1], wy), wx);
    }

    // `count` pixels from their positions; four at a time where all four read inside the source.
    void sampleSpan(const std::int32_t* xs, const std::int32_t* ys, int count, std::uint32_t* row) const
    {
        int index = 0;
#if defined(__SSE2__)
        const __m128i lowest = _mm_setzero_si128();
        const __m128i columns = _mm_set1_epi32(sourceWidth - 1);
        const __m128i rows = _mm_set1_epi32(sourceHeight - 1);
        for (; index + 4 <= count; index += 4) {
            const __m128i fx = _mm_load_si128(reinterpret_cast<const __m128i*>(xs + index));
            const __m128i fy = _mm_load_si128(reinterpret_cast<const __m128i*>(ys + index));
            const __m128i x0 = _mm_srai_epi32(fx, fractionBits);
            const __m128i y0 = _mm_srai_epi32(fy, fractionBits);
            const __m128i outside = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi32(x0, lowest), _mm_cmplt_epi32(y0, lowest)),
                _mm_or_si128(_mm_cmplt_epi32(_mm_sub_epi32(columns, x0), _mm_set1_epi32(1)), _mm_cmplt_epi32(_mm_sub_epi32(rows, y0), _mm_set1_epi32(1))));
            if (_mm_movemask_epi8(outside) != 0) {
                for (int each = index; each < index + 4; ++each)
                    row[each] = sample(xs[each], ys[each]);
                continue;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + index), blendFour(xs + index, ys + index, fx, fy));
        }
#endif
        for (; index < count; ++index)
            row[index] = sample(xs[index], ys[index]);
    }

#if defined(KV_PROJECTION_AVX2)
    // `count` pixels from the homogeneous source point of the first, eight at a time: the positions
    // worked out as `sourcePositions` does, so the pixels are the same, then the texels of each group
    // wholly inside the source gathered and blended as `blendFour` does, the rest one by one. True
    // when every pixel drawn is opaque.
    __attribute__((target("avx2"), noinline)) bool sampleEightAtATime(double u, double v, double w, int count, std::uint32_t* row) const
    {
        const __m256 u0 = _mm256_set1_ps(static_cast<float>(u)), v0 = _mm256_set1_ps(static_cast<float>(v)), w0 = _mm256_set1_ps(static_cast<float>(w));
        const __m256 du = _mm256_set1_ps(static_cast<float>(m11)), dv = _mm256_set1_ps(static_cast<float>(m12)), dw = _mm256_set1_ps(static_cast<float>(m13));
        const __m256 rightmost = _mm256_set1_ps(static_cast<float>(sourceWidth + 3)), lowest = _mm256_set1_ps(static_cast<float>(sourceHeight + 3));
        const __m256 nearest = _mm256_set1_ps(1e-9f);
        const __m256 steps = _mm256_set_ps(7, 6, 5, 4, 3, 2, 1, 0);
        const __m256i lastColumn = _mm256_set1_epi32(sourceWidth - 1), lastRow = _mm256_set1_epi32(sourceHeight - 1);
        const __m256i stridePixels = _mm256_set1_epi32(static_cast<int>(sourceStride / 4));
        const auto* upperLeft = reinterpret_cast<const int*>(source);
        const auto* lowerLeft = reinterpret_cast<const int*>(source + sourceStride);
        alignas(32) std::int32_t xs[8];
        alignas(32) std::int32_t ys[8];
        __m256i opaque = _mm256_set1_epi32(-1);
        bool edgesOpaque = true;
        for (int index = 0; index < count; index += 8) {
            const __m256 i = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(index)), steps);
            const __m256 depth = _mm256_add_ps(w0, _mm256_mul_ps(i, dw));
            const __m256 inFront = _mm256_cmp_ps(depth, nearest, _CMP_GT_OQ);
            const __m256 reciprocal = _mm256_div_ps(_mm256_set1_ps(1), _mm256_max_ps(depth, nearest));
            const __m256i fx = fixedPointEight(u0, du, i, reciprocal, inFront, rightmost);
            const __m256i fy = fixedPointEight(v0, dv, i, reciprocal, inFront, lowest);
            const __m256i x0 = _mm256_srai_epi32(fx, fractionBits);
            const __m256i y0 = _mm256_srai_epi32(fy, fractionBits);
            // Inside when 0 ≤ x0 < width − 1 and 0 ≤ y0 < height − 1.
            const __m256i inside = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(x0, _mm256_set1_epi32(-1)), _mm256_cmpgt_epi32(lastColumn, x0)),
                _mm256_and_si256(_mm256_cmpgt_epi32(y0, _mm256_set1_epi32(-1)), _mm256_cmpgt_epi32(lastRow, y0)));
            const int left = count - index;
            if (left >= 8 && _mm256_movemask_epi8(inside) == -1) {
                alignas(32) std::int32_t at[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_add_epi32(_mm256_mullo_epi32(y0, stridePixels), x0));
                __m256i uL, uR, lL, lR;
                pairsEight(upperLeft, at, uL, uR);
                pairsEight(lowerLeft, at, lL, lR);
                const __m256i pixels = blendEight(uL, uR, lL, lR, fx, fy);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + index), pixels);
                opaque = _mm256_and_si256(opaque, pixels);
                continue;
            }
            _mm256_store_si256(reinterpret_cast<__m256i*>(xs), fx);
            _mm256_store_si256(reinterpret_cast<__m256i*>(ys), fy);
            for (int k = 0; k < std::min(left, 8); ++k) {
                row[index + k] = sample(xs[k], ys[k]);
                edgesOpaque = edgesOpaque && row[index + k] >= 0xff000000u;
            }
        }
        // Every alpha byte 255 where the groups were blended together.
        const int alphas = _mm256_movemask_epi8(_mm256_cmpeq_epi8(opaque, _mm256_set1_epi32(-1)));
        return edgesOpaque && (alphas & static_cast<int>(0x88888888u)) == static_cast<int>(0x88888888u);
    }

    // `count` pixels from positions that all read inside the source, eight at a time. Eight neighbours
    // on a row read their texels from at most two source rows and sixteen columns as long as the
    // projection neither shrinks the picture to less than half nor turns it much in the plane: those
    // texels are loaded as three windows of sixteen, one a row from the upper one down, and each pixel's
    // four are picked from the windows, where loading them pair by pair would cost two loads and the
    // shuffles to regroup them a pixel. Other groups are read pair by pair. Blended as `blendEight`
    // does, so the pixels are those of `sampleInside`; true when every one drawn is opaque.
    __attribute__((target("avx2,avx512f,avx512vl"), noinline)) bool sampleInsideFromWindows(
        const std::int32_t* xs, const std::int32_t* ys, int count, std::uint32_t* row) const
    {
        const __m256i stridePixels = _mm256_set1_epi32(static_cast<int>(sourceStride / 4));
        const auto* upperLeft = reinterpret_cast<const int*>(source);
        const auto* lowerLeft = reinterpret_cast<const int*>(source + sourceStride);
        const __m256i lastLane = _mm256_set1_epi32(7);
        const __m256i one = _mm256_set1_epi32(1);
        __m256i opaque = _mm256_set1_epi32(-1);
        int index = 0;
        for (; index + 8 <= count; index += 8) {
            const __m256i fx = _mm256_load_si256(reinterpret_cast<const __m256i*>(xs + index));
            const __m256i fy = _mm256_load_si256(reinterpret_cast<const __m256i*>(ys + index));
            const __m256i x0 = _mm256_srai_epi32(fx, fractionBits);
            const __m256i y0 = _mm256_srai_epi32(fy, fractionBits);
            // The window's corner from the group's ends, which a row's positions run between; every
            // lane is checked against it.
            const __m256i left = _mm256_min_epi32(_mm256_broadcastd_epi32(_mm256_castsi256_si128(x0)), _mm256_permutevar8x32_epi32(x0, lastLane));
            const __m256i top = _mm256_min_epi32(_mm256_broadcastd_epi32(_mm256_castsi256_si128(y0)), _mm256_permutevar8x32_epi32(y0, lastLane));
            const __m256i across = _mm256_sub_epi32(x0, left);
            const __m256i down = _mm256_sub_epi32(y0, top);
            const int column = _mm_cvtsi128_si32(_mm256_castsi256_si128(left));
            const __mmask8 fits = _mm256_cmple_epu32_mask(across, _mm256_set1_epi32(windowTexels - 2)) & _mm256_cmple_epu32_mask(down, one);
            __m256i uL, uR, lL, lR;
            if (fits == 0xff && column + windowTexels <= sourceWidth) {
                const auto* texels = source + _mm_cvtsi128_si32(_mm256_castsi256_si128(top)) * sourceStride + column * 4;
                askAhead(texels);
                const __m256i rightPick = _mm256_add_epi32(across, one);
                window(texels, across, rightPick, uL, uR);
                window(texels + sourceStride, across, rightPick, lL, lR);
                // Lanes a row further down take their texels a window lower; the third window is read
                // only for them, so it lies in the source.
                const __mmask8 lower = _mm256_cmpeq_epi32_mask(down, one);
                if (lower != 0) {
                    __m256i bottomLeft, bottomRight;
                    window(texels + 2 * sourceStride, across, rightPick, bottomLeft, bottomRight);
                    uL = _mm256_mask_blend_epi32(lower, uL, lL);
                    uR = _mm256_mask_blend_epi32(lower, uR, lR);
                    lL = _mm256_mask_blend_epi32(lower, lL, bottomLeft);
                    lR = _mm256_mask_blend_epi32(lower, lR, bottomRight);
                }
            } else {
                alignas(32) std::int32_t at[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_add_epi32(_mm256_mullo_epi32(y0, stridePixels), x0));
                pairsEight(upperLeft, at, uL, uR);
                pairsEight(lowerLeft, at, lL, lR);
            }
            const __m256i pixels = blendEight(uL, uR, lL, lR, fx, fy);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + index), pixels);
            opaque = _mm256_and_si256(opaque, pixels);
        }
        bool restOpaque = true;
        for (; index < count; ++index) {
            row[index] = sample(xs[index], ys[index]);
            restOpaque = restOpaque && row[index] >= 0xff000000u;
        }
        const int alphas = _mm256_movemask_epi8(_mm256_cmpeq_epi8(opaque, _mm256_set1_epi32(-1)));
        return restOpaque && (alphas & static_cast<int>(0x88888888u)) == static_cast<int>(0x88888888u);
    }

    // The left and the right texels of eight pixels picked from a window of a source row.
    __attribute__((target("avx2,avx512f,avx512vl"))) static void window(const std::uint8_t* texels, __m256i left, __m256i right, __m256i& leftTexels, __m256i& rightTexels)
    {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + 32));
        leftTexels = _mm256_permutex2var_epi32(first, left, second);
        rightTexels = _mm256_permutex2var_epi32(first, right, second);
    }

    // The fixed-point positions of eight pixels along one source axis, as `sourcePositions` makes them.
    __attribute__((target("avx2"))) static __m256i fixedPointEight(__m256 start, __m256 step, __m256 i, __m256 reciprocal, __m256 inFront, __m256 side)
    {
        __m256 position = _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(start, _mm256_mul_ps(i, step)), reciprocal), _mm256_set1_ps(1.5f));
        // The second operand wins over a NaN.
        position = _mm256_max_ps(_mm256_min_ps(position, side), _mm256_setzero_ps());
        position = _mm256_and_ps(position, inFront);
        return _mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(position, _mm256_set1_ps(unit))), _mm256_set1_epi32(2 * unit));
    }

    // The texel pairs of eight pixels from one row of each, regrouped into the left and the right texels.
    __attribute__((target("avx2"))) static void pairsEight(const int* texels, const std::int32_t* at, __m256i& left, __m256i& right)
    {
        __m128i pairs[8];
        for (int k = 0; k < 8; ++k)
            pairs[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + at[k]));
        const __m256i first = _mm256_set_m128i(_mm_unpacklo_epi32(pairs[4], pairs[5]), _mm_unpacklo_epi32(pairs[0], pairs[1]));
        const __m256i second = _mm256_set_m128i(_mm_unpacklo_epi32(pairs[6], pairs[7]), _mm_unpacklo_epi32(pairs[2], pairs[3]));
        left = _mm256_unpacklo_epi64(first, second);
        right = _mm256_unpackhi_epi64(first, second);
    }

    __attribute__((target("avx2"))) static __m256i weightsEight(__m256i position)
    {
        const __m256i weight = _mm256_and_si256(position, _mm256_set1_epi32(unit - 1));
        return _mm256_or_si256(weight, _mm256_slli_epi32(weight, 16));
    }

    __attribute__((target("avx2"))) static __m256i mixEight(__m256i p, __m256i q, __m256i pWeight, __m256i qWeight)
    {
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(p, pWeight), _mm256_mullo_epi16(q, qWeight)), fractionBits);
    }

    // The four texels of eight pixels blended down, then across, red and blue apart from green and alpha.
    __attribute__((target("avx2"))) static __m256i blendEight(__m256i upperLeft, __m256i upperRight, __m256i lowerLeft, __m256i lowerRight, __m256i fx, __m256i fy)
    {
        const __m256i full = _mm256_set1_epi16(unit);
        const __m256i down = weightsEight(fy), across = weightsEight(fx);
        const __m256i up = _mm256_sub_epi16(full, down), back = _mm256_sub_epi16(full, across);
        const __m256i evenBytes = _mm256_set1_epi32(0x00ff00ff);
        const __m256i leftRB = mixEight(_mm256_and_si256(upperLeft, evenBytes), _mm256_and_si256(lowerLeft, evenBytes), up, down);
        const __m256i leftGA = mixEight(_mm256_srli_epi16(upperLeft, 8), _mm256_srli_epi16(lowerLeft, 8), up, down);
        const __m256i rightRB = mixEight(_mm256_and_si256(upperRight, evenBytes), _mm256_and_si256(lowerRight, evenBytes), up, down);
        const __m256i rightGA = mixEight(_mm256_srli_epi16(upperRight, 8), _mm256_srli_epi16(lowerRight, 8), up, down);
        const __m256i rb = mixEight(leftRB, rightRB, back, across);
        const __m256i ga = mixEight(leftGA, rightGA, back, across);
        return _mm256_or_si256(rb, _mm256_slli_epi16(ga, 8));
    }
#endif

#if defined(__SSE2__)
    // Four pixels whose texels all lie inside: each pair of texels read at once and regrouped into the
    // four upper-left, upper-right, lower-left and lower-right texels, blended down, then across, with the
    // red and blue channels apart from the green and alpha ones, 16 bits of room for each.
    __m128i blendFour(const std::int32_t* xs, const std::int32_t* ys, __m128i fx, __m128i fy) const
    {
        __m128i upper[4], lower[4];
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t* top = sourceRow(ys[k] >> fractionBits) + (xs[k] >> fractionBits);
            upper[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top));
            lower[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(reinterpret_cast<const std::uint8_t*>(top) + sourceStride));
        }
        const auto regroup = [](const __m128i* pairs, __m128i& left, __m128i& right) {
            const __m128i first = _mm_unpacklo_epi32(pairs[0], pairs[1]);
            const __m128i second = _mm_unpacklo_epi32(pairs[2], pairs[3]);
            left = _mm_unpacklo_epi64(first, second);
            right = _mm_unpackhi_epi64(first, second);
        };
        __m128i upperLeft, upperRight, lowerLeft, lowerRight;
        regroup(upper, upperLeft, upperRight);
        regroup(lower, lowerLeft, lowerRight);

        const __m128i fraction = _mm_set1_epi32(unit - 1);
        const auto weights = [&](__m128i position) {
            const __m128i weight = _mm_and_si128(position, fraction);
            return _mm_or_si128(weight, _mm_slli_epi32(weight, 16));
        };
        const __m128i full = _mm_set1_epi16(unit);
        const __m128i down = weights(fy), across = weights(fx);
        const __m128i up = _mm_sub_epi16(full, down), back = _mm_sub_epi16(full, across);
        const __m128i evenBytes = _mm_set1_epi32(0x00ff00ff);
        const auto mix = [&](__m128i p, __m128i q, __m128i pWeight, __m128i qWeight) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(p, pWeight), _mm_mullo_epi16(q, qWeight)), fractionBits);
        };
        const auto redBlue = [&](__m128i pixels) { return _mm_and_si128(pixels, evenBytes); };
        const auto greenAlpha = [](__m128i pixels) { return _mm_srli_epi16(pixels, 8); };
        const __m128i leftRB = mix(redBlue(upperLeft), redBlue(lowerLeft), up, down);
        const __m128i leftGA = mix(greenAlpha(upperLeft), greenAlpha(lowerLeft), up, down);
        const __m128i rightRB = mix(redBlue(upperRight), redBlue(lowerRight), up, down);
        const __m128i rightGA = mix(greenAlpha(upperRight), greenAlpha(lowerRight), up, down);
        const __m128i rb = mix(leftRB, rightRB, back, across);
        const __m128i ga = mix(leftGA, rightGA, back, across);
        return _mm_or_si128(rb, _mm_slli_epi16(ga, 8));
    }
#endif
};

// The source's pixels and the map from target pixels back to them.
void describeSource(Projection& work, const PixelView& pixels, const QTransform& inverse, Sampler sampler)
{
    work.source = pixels.bits;
    work.sourceStride = pixels.bytesPerLine;
    work.sourceWidth = pixels.size.width();
    work.sourceHeight = pixels.size.height();
    work.m11 = inverse.m11(), work.m12 = inverse.m12(), work.m13 = inverse.m13();
    work.m21 = inverse.m21(), work.m22 = inverse.m22(), work.m23 = inverse.m23();
    work.m31 = inverse.m31(), work.m32 = inverse.m32(), work.m33 = inverse.m33();
    // A texel's offset in pixels, and the one below it, must fit the gather's 32 bits.
    const qsizetype bytes = pixels.bytesPerLine * pixels.size.height();
    work.wideSampling = sampler == Sampler::widest && processorHasAvx2() && bytes / 4 + pixels.bytesPerLine < (qsizetype { 1 } << 31);
    work.windowSampling = work.wideSampling && processorHasAvx512();
}

// The workers' part in one run: a job for each of the pool's threads that may help, submitted at once
// and withdrawn when the calling thread has done its part, so that no worker touches the run once it
// is over. The jobs live here, not in the pool, so handing them over allocates nothing.
template<typename Run, void (Run::*help)()>
class Helpers {
public:
    Helpers(WorkerPool& pool, Run& run, int count)
        : m_pool(pool)
        , m_count(std::clamp(count, 0, largestHelperCount))
    {
        for (int index = 0; index < m_count; ++index) {
            m_jobs[index].owner = &run;
            m_pool.submit(m_jobs[index]);
        }
    }
    ~Helpers() { finish(); }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

    // Once it returns every job has run or will never run.
    void finish()
    {
        for (int index = 0; index < m_count; ++index)
            m_pool.withdraw(m_jobs[index]);
        m_count = 0;
    }

    static int countFor(const WorkerPool& pool, int wanted) { return std::clamp(std::min(static_cast<int>(pool.threadCount()), wanted), 0, largestHelperCount); }

private:
    static constexpr int largestHelperCount = 16;
    struct Job final : WorkerPool::Job {
        Run* owner = nullptr;
        void run(std::stop_token) override { (owner->*help)(); }
    };
    WorkerPool& m_pool;
    int m_count;
    std::array<Job, largestHelperCount> m_jobs;
};

}

PixelView pixelsOf(const QImage& image)
{
    return { image.constBits(), image.bytesPerLine(), image.size(), image.devicePixelRatio() };
}

QImage project(const QImage& source, const QTransform& sourceToTarget, QSize targetSize, WorkerPool& pool, Sampler sampler)
{
    QImage target;
    project(source, sourceToTarget, targetSize, target, pool, sampler);
    return target;
}

void project(const QImage& source, const QTransform& sourceToTarget, QSize targetSize, QImage& target, WorkerPool& pool, Sampler sampler)
{
    if (source.isNull() || source.format() == QImage::Format_ARGB32_Premultiplied) {
        project(pixelsOf(source), sourceToTarget, targetSize, target, pool, sampler);
        return;
    }
    const QImage pixels = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    project(pixelsOf(pixels), sourceToTarget, targetSize, target, pool, sampler);
}

void project(const PixelView& source, const QTransform& sourceToTarget, QSize targetSize, QImage& target, WorkerPool& pool, Sampler sampler)
{
    if (targetSize.isEmpty()) {
        target = QImage();
        return;
    }
    if (target.size() != targetSize || target.format() != QImage::Format_ARGB32_Premultiplied || target.isDetached() == false)
        target = QImage(targetSize, QImage::Format_ARGB32_Premultiplied);
    if (target.isNull())
        return;
    target.setDevicePixelRatio(source.devicePixelRatio);
    bool invertible = false;
    const QTransform inverse = sourceToTarget.inverted(&invertible);
    if (!invertible || !source.bits || source.size.isEmpty() || source.size.width() > largestSide || source.size.height() > largestSide) {
        target.fill(Qt::transparent);
        return;
    }

    // Only the rows the projected picture touches.
    const QRectF touched = sourceToTarget.mapRect(QRectF(QPointF(0, 0), QSizeF(source.size))).intersected(QRectF(target.rect()));
    if (touched.isEmpty()) {
        target.fill(Qt::transparent);
        return;
    }
    Projection work;
    describeSource(work, source, inverse, sampler);
    work.target = target.bits();
    work.targetStride = target.bytesPerLine();
    work.targetWidth = target.width();
    work.firstRow = std::max(0, static_cast<int>(std::floor(touched.top())));
    work.lastRow = std::min(target.height(), static_cast<int>(std::ceil(touched.bottom())));
    work.bands = (work.lastRow - work.firstRow + rowsPerBand - 1) / rowsPerBand;
    // The bands write every pixel of their rows; the rows above and below are cleared here.
    const auto clearRows = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            std::fill_n(work.targetRow(y), target.width(), 0u);
    };
    clearRows(0, work.firstRow);
    clearRows(work.lastRow, target.height());
    using BandHelpers = Helpers<Projection, &Projection::drawBands>;
    BandHelpers helpers(pool, work, BandHelpers::countFor(pool, work.bands - 1));
    work.drawBands();
    // Bands a worker took are finished before the pictures they read and write go.
    helpers.finish();
}

namespace {

// The bands of one projection: made by the pool's jobs and the calling thread, each into a picture of
// its own, and drawn by the calling thread as they come. It lives on the calling thread's stack and the
// jobs are withdrawn before it goes; a job still waiting for a picture when the calling thread stops
// drawing (its drawing threw) is let go by `abandon`, so withdrawing it never waits for a band that
// will not be drawn.
struct BandRun {
    static constexpr int mostPictures = 18;
    Projection work;
    int count = 0;
    std::array<Rows, mostPictures> pictures;
    std::atomic<int> nextBand { 0 };
    std::mutex lock;
    std::condition_variable changed;
    // The pictures no band is in, as a stack, and the bands made and not yet drawn, first to last.
    std::array<int, mostPictures> free {};
    int freeCount = 0;
    struct Made {
        int picture = 0;
        QRect area;
    };
    std::array<Made, mostPictures> made;
    int firstMade = 0;
    int madeCount = 0;
    bool abandoned = false;

    Made make(int band, int picture) const { return { picture, work.drawBand(band, pictures[static_cast<std::size_t>(picture)]) }; }

    int takeFree() { return free[static_cast<std::size_t>(--freeCount)]; }
    void giveBack(int picture) { free[static_cast<std::size_t>(freeCount++)] = picture; }
    void pushMade(const Made& done) { made[static_cast<std::size_t>((firstMade + madeCount++) % mostPictures)] = done; }
    Made popMade()
    {
        const Made next = made[static_cast<std::size_t>(firstMade)];
        firstMade = (firstMade + 1) % mostPictures;
        --madeCount;
        return next;
    }

    void makeBands()
    {
        for (int band = nextBand.fetch_add(1); band < count; band = nextBand.fetch_add(1)) {
            int picture = 0;
            {
                std::unique_lock hold(lock);
                changed.wait(hold, [&] { return freeCount > 0 || abandoned; });
                if (abandoned)
                    return;
                picture = takeFree();
            }
            const Made done = make(band, picture);
            {
                std::lock_guard hold(lock);
                pushMade(done);
            }
            changed.notify_all();
        }
    }

    void abandon()
    {
        {
            std::lock_guard hold(lock);
            abandoned = true;
        }
        changed.notify_all();
    }

    // The next band to draw: one made, or one made here when none is ready and a picture is free.
    Made next()
    {
        std::unique_lock hold(lock);
        for (;;) {
            if (madeCount > 0)
                return popMade();
            if (freeCount > 0 && nextBand.load() < count) {
                const int band = nextBand.fetch_add(1);
                if (band < count) {
                    const int picture = takeFree();
                    hold.unlock();
                    return make(band, picture);
                }
                continue;
            }
            changed.wait(hold);
        }
    }

    void drawn(int picture)
    {
        {
            std::lock_guard hold(lock);
            giveBack(picture);
        }
        changed.notify_all();
    }
};

// Lets the jobs of a run go however the calling thread leaves it.
class Abandoning {
public:
    explicit Abandoning(BandRun& run)
        : m_run(run)
    {
    }
    ~Abandoning() { m_run.abandon(); }
    Abandoning(const Abandoning&) = delete;
    Abandoning& operator=(const Abandoning&) = delete;

private:
    BandRun& m_run;
};

// The work of a projection in bands over its underlay; false when it shows nothing. `underlayPixels`
// keeps an underlay converted to premultiplied pixels while the work reads it.
bool prepareBands(Projection& work, const PixelView& source, const QTransform& sourceToTarget, QSize targetSize, const Underlay* underlay,
    QImage& underlayPixels, Sampler sampler)
{
    if (targetSize.isEmpty())
        return false;
    const QRectF bounds(QPointF(0, 0), QSizeF(targetSize));
    bool invertible = false;
    const QTransform inverse = sourceToTarget.inverted(&invertible);
    QRectF touched;
    if (invertible && source.bits && !source.size.isEmpty() && source.size.width() <= largestSide && source.size.height() <= largestSide) {
        touched = sourceToTarget.mapRect(QRectF(QPointF(0, 0), QSizeF(source.size))).intersected(bounds);
        describeSource(work, source, inverse, sampler);
    }
    work.hasSource = !touched.isEmpty();
    if (underlay && !underlay->picture.isNull() && underlay->rect.isValid() && std::isfinite(underlay->rect.width() + underlay->rect.height() + underlay->rect.x() + underlay->rect.y())) {
        underlayPixels = underlay->picture.format() == QImage::Format_ARGB32_Premultiplied
            ? underlay->picture
            : underlay->picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Widened for the blend at its edges, which reaches half a texel out, and a pixel more.
        const double reachX = 0.5 * underlay->rect.width() / underlayPixels.width() + 1;
        const double reachY = 0.5 * underlay->rect.height() / underlayPixels.height() + 1;
        const QRectF under = underlay->rect.adjusted(-reachX, -reachY, reachX, reachY).intersected(bounds);
        if (!under.isEmpty()) {
            work.underlay = underlayPixels.constBits();
            work.underlayStride = underlayPixels.bytesPerLine();
            work.underlayWidth = underlayPixels.width();
            work.underlayHeight = underlayPixels.height();
            work.underlayLeft = underlay->rect.x();
            work.underlayTop = underlay->rect.y();
            work.underlayColumnsPerPixel = underlayPixels.width() / underlay->rect.width();
            work.underlayRowsPerPixel = underlayPixels.height() / underlay->rect.height();
            touched = touched.isEmpty() ? under : touched.united(under);
        }
    }
    if (touched.isEmpty())
        return false;
    work.firstRow = std::max(0, static_cast<int>(std::floor(touched.top())));
    work.lastRow = std::min(targetSize.height(), static_cast<int>(std::ceil(touched.bottom())));
    work.targetWidth = targetSize.width();
    work.bands = (work.lastRow - work.firstRow + rowsPerBand - 1) / rowsPerBand;
    return true;
}

// At least `count` pictures of a band's rows, reused while they have the width and share their pixels
// with nothing; false when memory runs out.
bool keepBandPictures(std::vector<QImage>& bands, std::size_t count, int width)
{
    if (bands.size() < count)
        bands.resize(count);
    for (std::size_t picture = 0; picture < count; ++picture) {
        QImage& band = bands[picture];
        if (band.width() != width || band.height() != rowsPerBand || band.format() != QImage::Format_ARGB32_Premultiplied || !band.isDetached())
            band = QImage(width, rowsPerBand, QImage::Format_ARGB32_Premultiplied);
        if (band.isNull())
            return false;
        band.setDevicePixelRatio(1);
    }
    return true;
}

}

void projectInBands(const QImage& source, const QTransform& sourceToTarget, QSize targetSize, const Underlay* underlay, std::vector<QImage>& bands,
    WorkerPool& pool, const std::function<void(const QImage& band, const QRect& area)>& drawBand, Sampler sampler)
{
    if (source.isNull() || source.format() == QImage::Format_ARGB32_Premultiplied) {
        projectInBands(pixelsOf(source), sourceToTarget, targetSize, underlay, bands, pool, drawBand, sampler);
        return;
    }
    const QImage pixels = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    projectInBands(pixelsOf(pixels), sourceToTarget, targetSize, underlay, bands, pool, drawBand, sampler);
}

void projectInBands(const PixelView& source, const QTransform& sourceToTarget, QSize targetSize, const Underlay* underlay, std::vector<QImage>& bands,
    WorkerPool& pool, const std::function<void(const QImage& band, const QRect& area)>& drawBand, Sampler sampler)
{
    BandRun run;
    QImage underlayPixels;
    if (!prepareBands(run.work, source, sourceToTarget, targetSize, underlay, underlayPixels, sampler))
        return;
    run.count = run.work.bands;
    using BandHelpers = Helpers<BandRun, &BandRun::makeBands>;
    const int helpers = std::min(BandHelpers::countFor(pool, run.count - 1), BandRun::mostPictures - 2);
    // A picture for every band in the making and one being drawn.
    const std::size_t pictures = static_cast<std::size_t>(std::max(helpers, 0)) + 2;
    if (!keepBandPictures(bands, pictures, targetSize.width()))
        return;
    for (std::size_t picture = 0; picture < pictures; ++picture) {
        run.pictures[picture] = { bands[picture].bits(), bands[picture].bytesPerLine(), 0 };
        run.giveBack(static_cast<int>(picture));
    }
    BandHelpers workers(pool, run, helpers);
    // Declared after the jobs, so that they are let go before they are withdrawn.
    const Abandoning letGo(run);
    for (int drawn = 0; drawn < run.count; ++drawn) {
        const BandRun::Made next = run.next();
        if (!next.area.isEmpty())
            drawBand(bands[static_cast<std::size_t>(next.picture)], next.area);
        run.drawn(next.picture);
    }
}

void projectInBandsSideBySide(const PixelView& source, const QTransform& sourceToTarget, QSize targetSize, const Underlay* underlay,
    std::vector<QImage>& bands, ForkJoinPool& pool, const std::function<void(const QImage& band, const QRect& area)>& drawBand, Sampler sampler)
{
    Projection work;
    QImage underlayPixels;
    if (!prepareBands(work, source, sourceToTarget, targetSize, underlay, underlayPixels, sampler))
        return;
    if (!keepBandPictures(bands, pool.threadCount(), targetSize.width()))
        return;
    // Each thread makes its bands into a picture of its own and draws them while they are in its cache.
    pool.run(work.bands, [&](int band, unsigned participant) {
        QImage& picture = bands[participant];
        const QRect area = work.drawBand(band, Rows { picture.bits(), picture.bytesPerLine(), 0 });
        if (!area.isEmpty())
            drawBand(picture, area);
    });
}

}
