#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>

namespace kestrovane {

// Premultiplied ARGB pixels laid over others as Qt's source-over lays them, bit for bit: where the
// picture laid over is opaque it is copied, where it is clear what lies under stays, and only between
// are the two blended. A general painter path costs several times more for pictures that are opaque
// but for their edges, as projected bands are.
namespace SourceOverBlend {

// One pixel: `over` on what `under` leaves showing.
inline std::uint32_t pixel(std::uint32_t over, std::uint32_t under)
{
    const std::uint32_t keep = 255 - (over >> 24);
    std::uint32_t rb = (under & 0x00ff00ffu) * keep;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    std::uint32_t ag = ((under >> 8) & 0x00ff00ffu) * keep;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
    return over + (rb | ag);
}

// `count` pixels of a row over as many of another.
void row(const std::uint32_t* over, std::uint32_t* under, int count);

// `height` rows of `width` pixels laid over as many of another picture, each row `stride` bytes below
// the one before: for bands laid by several threads at once into one picture, whose QImage none of
// them may touch meanwhile (its pixel accessors count and check its sharing).
void rows(const std::uint32_t* over, qsizetype overStride, std::uint32_t* under, qsizetype underStride, int width, int height);

// The part of `over` laid with its top left at `at` of `under`, cut to both pictures. Both are
// premultiplied ARGB, or `under` opaque RGB; `under` is written in place and must share its pixels
// with no other picture (as one a painter is open on must), or nothing is drawn.
void picture(const QImage& over, const QRect& part, QImage& under, QPoint at);

// How a copy treats the cache: a large part is written past it, or any part is (a whole frame's worth
// copied a band at a time).
enum class Streaming { whenLarge, always };

// The same for a picture whose pixels are all opaque, which come out as themselves: copied, as Qt's
// source composition lays any picture. A part written past the cache does not first read every line
// it overwrites, nor push out what the rest of the paint reads.
void opaquePicture(const QImage& over, const QRect& part, QImage& under, QPoint at, Streaming = Streaming::whenLarge);

}

}
