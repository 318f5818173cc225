#include "platform/image/SourceOverBlend.h"

#include <algorithm>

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

void picture(const QImage& over, const QRect& part, QImage& under, QPoint at)
{
    const bool overFits = over.format() == QImage::Format_ARGB32_Premultiplied;
    const bool underFits = under.format() == QImage::Format_ARGB32_Premultiplied || under.format() == QImage::Format_RGB32;
    if (!overFits || !underFits || !under.isDetached())
        return;
    // The part, and where it lands, cut to both pictures.
    QRect from = part.intersected(over.rect());
    const QPoint shift = at - part.topLeft();
    from = from.intersected(under.rect().translated(-shift));
    if (from.isEmpty())
        return;
    for (int y = from.top(); y <= from.bottom(); ++y)
        row(reinterpret_cast<const std::uint32_t*>(over.constScanLine(y)) + from.left(),
            reinterpret_cast<std::uint32_t*>(under.scanLine(y + shift.y())) + from.left() + shift.x(), from.width());
}

}
