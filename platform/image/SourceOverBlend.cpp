#include "platform/image/SourceOverBlend.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrovane::SourceOverBlend {

namespace {

#if defined(__SSE2__)
// Four pixels as `pixel` blends them: each channel of `under` times what `over` leaves showing, rounded
// as Qt rounds, in 16 bits of room, red and blue apart from green and alpha.
__m128i four(__m128i over, __m128i under)
{
    const __m128i evenBytes = _mm_set1_epi32(0x00ff00ff);
    const __m128i rounding = _mm_set1_epi16(0x80);
    __m128i keep = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(over, 24));
    keep = _mm_or_si128(keep, _mm_slli_epi32(keep, 16));
    const auto scaled = [&](__m128i channels) {
        const __m128i product = _mm_mullo_epi16(channels, keep);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), rounding), 8);
    };
    const __m128i rb = scaled(_mm_and_si128(under, evenBytes));
    const __m128i ag = scaled(_mm_and_si128(_mm_srli_epi32(under, 8), evenBytes));
    return _mm_add_epi32(over, _mm_or_si128(rb, _mm_slli_epi32(ag, 8)));
}
#endif

}

void row(const std::uint32_t* over, std::uint32_t* under, int count)
{
    int index = 0;
#if defined(__SSE2__)
    const __m128i alphas = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; index + 4 <= count; index += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(over + index));
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(pixels, alphas), alphas));
        if (opaque == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(under + index), pixels);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(pixels, _mm_setzero_si128())) == 0xffff)
            continue;
        auto* target = reinterpret_cast<__m128i*>(under + index);
        _mm_storeu_si128(target, four(pixels, _mm_loadu_si128(target)));
    }
#endif
    for (; index < count; ++index) {
        const std::uint32_t pixel = over[index];
        if (pixel >= 0xff000000u)
            under[index] = pixel;
        else if (pixel != 0)
            under[index] = SourceOverBlend::pixel(pixel, under[index]);
    }
}

namespace {

// The part of `over`, cut to both pictures, and how far it moves to land in `under`; empty when the
// pictures cannot be laid one over the other in place.
QRect laidPart(const QImage& over, const QRect& part, const QImage& under, QPoint at, QPoint& shift)
{
    const bool overFits = over.format() == QImage::Format_ARGB32_Premultiplied;
    const bool underFits = under.format() == QImage::Format_ARGB32_Premultiplied || under.format() == QImage::Format_RGB32;
    if (!overFits || !underFits || !under.isDetached())
        return {};
    shift = at - part.topLeft();
    return part.intersected(over.rect()).intersected(under.rect().translated(-shift));
}

// How many rows ahead a blend asks for the lines it reads.
constexpr int rowsAhead = 8;

// Parts of at least this many pixels are copied past the cache.
constexpr qsizetype streamedPixels = 256 * 1024;

// How far ahead a copy past the cache asks for the pages it reads and writes, so that their addresses
// are looked up while the rows before them are copied: a stream over small pages otherwise waits on
// the page tables at every one of them.
constexpr int pixelsAhead = 2048;
constexpr int pixelsAPage = 1024;

// Asks for a line of every page a row of `count` pixels touches.
void askForPages(const std::uint32_t* row, int count)
{
#if defined(__SSE2__)
    for (int index = 0; index < count; index += pixelsAPage)
        _mm_prefetch(reinterpret_cast<const char*>(row + index), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(row + count - 1), _MM_HINT_T0);
#else
    (void)row;
    (void)count;
#endif
}

void streamRow(const std::uint32_t* from, std::uint32_t* into, int count)
{
    int index = 0;
#if defined(__SSE2__)
    // Streaming stores write whole aligned lines of 16 bytes.
    for (; index < count && (reinterpret_cast<std::uintptr_t>(into + index) & 15) != 0; ++index)
        into[index] = from[index];
    for (; index + 4 <= count; index += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(into + index), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + index)));
#endif
    for (; index < count; ++index)
        into[index] = from[index];
}

}

void rows(const std::uint32_t* over, qsizetype overStride, std::uint32_t* under, qsizetype underStride, int width, int height)
{
    const auto overRow = [&](int y) { return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const uchar*>(over) + y * overStride); };
    const auto underRow = [&](int y) { return reinterpret_cast<std::uint32_t*>(reinterpret_cast<uchar*>(under) + y * underStride); };
    for (int y = 0; y < height; ++y) {
#if defined(__SSE2__)
        // Rows further down are asked for ahead: a narrow part (the side of a ring) reads a line a row,
        // each from memory, which the processor does not see coming.
        if (y + rowsAhead < height) {
            _mm_prefetch(reinterpret_cast<const char*>(overRow(y + rowsAhead)), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(underRow(y + rowsAhead)), _MM_HINT_T0);
        }
#endif
        row(overRow(y), underRow(y), width);
    }
}

void picture(const QImage& over, const QRect& part, QImage& under, QPoint at)
{
    QPoint shift;
    const QRect from = laidPart(over, part, under, at, shift);
    if (from.isEmpty())
        return;
    rows(reinterpret_cast<const std::uint32_t*>(over.constScanLine(from.top())) + from.left(), over.bytesPerLine(),
        reinterpret_cast<std::uint32_t*>(under.scanLine(from.top() + shift.y())) + from.left() + shift.x(), under.bytesPerLine(), from.width(), from.height());
}

void opaquePicture(const QImage& over, const QRect& part, QImage& under, QPoint at, Streaming streaming)
{
    QPoint shift;
    const QRect from = laidPart(over, part, under, at, shift);
    if (from.isEmpty())
        return;
    const bool streams = streaming == Streaming::always || static_cast<qsizetype>(from.width()) * from.height() >= streamedPixels;
    // Read once: each call checks that the picture is still its own.
    const uchar* sourceBits = over.constBits();
    uchar* targetBits = under.bits();
    const qsizetype sourceStride = over.bytesPerLine(), targetStride = under.bytesPerLine();
    const auto sourceRow = [&](int y) { return reinterpret_cast<const std::uint32_t*>(sourceBits + y * sourceStride) + from.left(); };
    const auto targetRow = [&](int y) { return reinterpret_cast<std::uint32_t*>(targetBits + (y + shift.y()) * targetStride) + from.left() + shift.x(); };
    const int pagesRowsAhead = std::max(1, pixelsAhead / from.width());
    for (int y = from.top(); y <= from.bottom(); ++y) {
        if (!streams) {
            std::memcpy(targetRow(y), sourceRow(y), static_cast<std::size_t>(from.width()) * 4);
            continue;
        }
        if (y + pagesRowsAhead <= from.bottom()) {
            askForPages(sourceRow(y + pagesRowsAhead), from.width());
            askForPages(targetRow(y + pagesRowsAhead), from.width());
        }
        streamRow(sourceRow(y), targetRow(y), from.width());
    }
#if defined(__SSE2__)
    // What was streamed lands before anything reads it.
    if (streams)
        _mm_sfence();
#endif
}

}
