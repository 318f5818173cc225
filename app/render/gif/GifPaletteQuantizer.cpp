#include "app/render/gif/GifPaletteQuantizer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <new>

namespace kestrovane {

namespace {

int clampedChannel(int value)
{
    return std::clamp(value, 0, 255);
}

// Spreads one row's errors: right, below-left, below and below-right in sevenths, thirds and fifths of
// sixteen, each truncated toward zero, the rest going below-right so no error is lost inside the row.
void spreadError(int error, int column, int width, int channel, GifDitherRows& rows)
{
    const int right = error * 7 / 16;
    const int belowLeft = error * 3 / 16;
    const int below = error * 5 / 16;
    const bool last = column == width - 1;
    if (!last)
        rows.current[3 * (column + 1) + channel] += right;
    if (column > 0)
        rows.next[3 * (column - 1) + channel] += belowLeft;
    rows.next[3 * column + channel] += below;
    if (!last)
        rows.next[3 * (column + 1) + channel] += error - (right + belowLeft + below);
}

bool isCloseTo(const std::uint8_t* pixel, const std::uint8_t* shown, int unchangedTolerance)
{
    if (pixel[3] != shown[3])
        return false;
    for (int channel = 0; channel < 3; ++channel) {
        if (std::abs(pixel[channel] - shown[channel]) > unchangedTolerance)
            return false;
    }
    return true;
}

// Where red, green and blue sit in a pixel's four bytes; alpha is the fourth byte in both layouts.
using ChannelOffsets = std::array<int, 3>;
constexpr ChannelOffsets rgbaOffsets { 0, 1, 2 };
constexpr ChannelOffsets bgraOffsets { 2, 1, 0 };

// How far a pixel may be from an entry and be shown as it without dithering: a level, the rounding of
// a scaler or a coder. Further would leave whole stretches of antialiased text and soft shades a few
// levels off, which the eye sees as a change of shade and which costs more fidelity than the dither.
constexpr int snapTolerance = 1;
// How far an entry kept for a pixel within noise of its colour may be from the pixel: about the steps
// between neighbouring entries of a gradient, so a dither keeps its entries but a stray dot does not.
constexpr int keepDistance = 12;

bool isNear(const std::uint8_t* pixel, const ChannelOffsets& offsets, const GifPalette& palette, int entry, int distance)
{
    return std::abs(pixel[offsets[0]] - palette.red[entry]) <= distance && std::abs(pixel[offsets[1]] - palette.green[entry]) <= distance
        && std::abs(pixel[offsets[2]] - palette.blue[entry]) <= distance;
}

// The nearest entry when no channel is further from it than the snap tolerance; -1 otherwise.
int snappedEntry(const std::uint8_t* pixel, const ChannelOffsets& offsets, const GifPalette& palette, GifDitherRows& rows)
{
    const int nearest = GifPaletteQuantizer::nearestEntry(pixel[offsets[0]], pixel[offsets[1]], pixel[offsets[2]], palette, rows);
    return isNear(pixel, offsets, palette, nearest, snapTolerance) ? nearest : -1;
}

int searchedNearest(int red, int green, int blue, const GifPalette& palette)
{
    int best = 0;
    int bestDistance = INT_MAX;
    for (std::size_t index = 0; index < palette.colorCount(); ++index) {
        const int dr = red - palette.red[index];
        const int dg = green - palette.green[index];
        const int db = blue - palette.blue[index];
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = static_cast<int>(index);
            bestDistance = distance;
        }
    }
    return best;
}

}

void GifDitherRows::NearestEntries::Release::operator()(std::uint16_t* entries) const
{
    std::free(entries);
}

int GifPaletteQuantizer::nearestEntry(int red, int green, int blue, const GifPalette& palette, GifDitherRows& rows)
{
    if (const int exact = palette.exactIndex(red, green, blue); exact >= 0)
        return exact;
    auto& nearest = rows.nearest;
    if (!nearest || nearest->palette != &palette || nearest->colorCount != palette.colorCount()) {
        auto* entries = static_cast<std::uint16_t*>(std::calloc(std::size_t { 1 } << 24, sizeof(std::uint16_t)));
        if (!entries)
            throw std::bad_alloc();
        nearest = std::make_shared<GifDitherRows::NearestEntries>();
        nearest->palette = &palette;
        nearest->colorCount = palette.colorCount();
        nearest->entries.reset(entries);
    }
    std::uint16_t& known = nearest->entries.get()[(static_cast<std::uint32_t>(red) << 16) | (static_cast<std::uint32_t>(green) << 8) | static_cast<std::uint32_t>(blue)];
    if (known == 0)
        known = static_cast<std::uint16_t>(searchedNearest(red, green, blue, palette) + 1);
    return known - 1;
}

void GifPaletteQuantizer::ditherRowToIndices(const std::uint8_t* pixels, std::uint8_t* shown, std::uint8_t* indices, int width, bool bgra,
    const GifPalette& palette, GifDitherRows& rows)
{
    const ChannelOffsets& offsets = bgra ? bgraOffsets : rgbaOffsets;
    const auto* words = reinterpret_cast<const std::uint32_t*>(pixels);
    auto* shownWords = reinterpret_cast<std::uint32_t*>(shown);
    for (int column = 0; column < width; ++column) {
        const std::uint8_t* pixel = pixels + 4 * column;
        // What did not change keeps its entry, and neither takes nor gives error.
        if (shownWords && words[column] == shownWords[column])
            continue;
        const bool opaque = pixel[3] == 255;
        const int exact = opaque ? palette.exactIndex(pixel[offsets[0]], pixel[offsets[1]], pixel[offsets[2]]) : -1;
        // Nor does what changed within a video coder's noise while its entry is still near it, so a
        // dither stays as it was rather than flickering from frame to frame. A pixel that is now a
        // palette colour keeps only an entry that is all but that colour: a dot dithered for the edge
        // of a glyph that has since scrolled away does not stay in the background it left.
        if (shownWords && isCloseTo(pixel, shown + 4 * column, rows.unchangedTolerance)
            && isNear(pixel, offsets, palette, indices[column], exact < 0 ? keepDistance : snapTolerance))
            continue;
        if (shownWords)
            shownWords[column] = words[column];
        if (!opaque) {
            // Premultiplied: the colour it shows over black, as it is.
            indices[column] = palette.indexOf(pixel[offsets[0]], pixel[offsets[1]], pixel[offsets[2]]);
            continue;
        }
        // A pixel of a palette colour, or within a few levels of one, is that colour, and the error that
        // reached it ends there: flat areas and the solid strokes of text stay clean, and the error of
        // an antialiased edge does not trail into the background below it as dots in the shape of the
        // text.
        if (const int near = exact >= 0 ? exact : snappedEntry(pixel, offsets, palette, rows); near >= 0) {
            indices[column] = static_cast<std::uint8_t>(near);
            continue;
        }
        std::array<int, 3> value {};
        for (int channel = 0; channel < 3; ++channel)
            value[channel] = clampedChannel(pixel[offsets[channel]] + rows.current[3 * column + channel]);
        const int index = nearestEntry(value[0], value[1], value[2], palette, rows);
        indices[column] = static_cast<std::uint8_t>(index);
        const std::array<int, 3> mapped { palette.red[index], palette.green[index], palette.blue[index] };
        for (int channel = 0; channel < 3; ++channel)
            spreadError(value[channel] - mapped[channel], column, width, channel, rows);
    }
}

void GifPaletteQuantizer::resetRows(GifDitherRows& rows, int width)
{
    const std::size_t rowLength = 3 * static_cast<std::size_t>(width);
    rows.current.assign(rowLength, 0);
    rows.next.assign(rowLength, 0);
    rows.indices.resize(static_cast<std::size_t>(width));
}

void GifPaletteQuantizer::advanceRows(GifDitherRows& rows)
{
    std::swap(rows.current, rows.next);
    std::fill(rows.next.begin(), rows.next.end(), 0);
}

std::optional<QImage> GifPaletteQuantizer::quantize(const QImage& image, const GifPalette& palette, GifDitherRows& rows)
{
    if (image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    QImage mapped = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (mapped.isNull() || !quantizeInPlace(mapped, palette, rows))
        return std::nullopt;
    return mapped;
}

bool GifPaletteQuantizer::quantizeInPlace(QImage& image, const GifPalette& palette, GifDitherRows& rows)
{
    if (image.width() <= 0 || image.height() <= 0)
        return false;
    // A premultiplied ARGB32 pixel is B, G, R, A in memory on this little-endian machine.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    if (image.format() != QImage::Format_RGBA8888_Premultiplied && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_RGBA8888_Premultiplied);
    const bool bgra = image.format() == QImage::Format_ARGB32_Premultiplied;
    const ChannelOffsets& offsets = bgra ? bgraOffsets : rgbaOffsets;
    const int width = image.width();
    resetRows(rows, width);
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* pixels = image.scanLine(y);
        ditherRowToIndices(pixels, nullptr, rows.indices.data(), width, bgra, palette, rows);
        for (int column = 0; column < width; ++column) {
            std::uint8_t* pixel = pixels + 4 * column;
            if (pixel[3] != 255)
                continue;
            const std::uint8_t index = rows.indices[static_cast<std::size_t>(column)];
            pixel[offsets[0]] = palette.red[index];
            pixel[offsets[1]] = palette.green[index];
            pixel[offsets[2]] = palette.blue[index];
        }
        advanceRows(rows);
    }
    return true;
}

std::optional<QImage> GifPaletteQuantizer::quantize(const QImage& image, const GifPalette& palette)
{
    GifDitherRows rows;
    return quantize(image, palette, rows);
}

}
