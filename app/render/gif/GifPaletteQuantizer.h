#pragma once

#include "app/render/gif/GifPalette.h"

#include <QImage>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

// The error rows of Floyd–Steinberg dithering: the error carried into the current row and the next,
// per channel and column. One set serves every frame of an export, so mapping a frame allocates
// nothing once the rows have grown to the frame's width.
struct GifDitherRows {
    // Within the noise of a video coder's flat areas, which a viewer never sees: a pixel that changed by
    // no more than this from the colour its entry was chosen for is taken as the one whose entry it
    // keeps, so a slow fade still moves on once it has gone further. 0 for pictures that hold no
    // coder's noise, where any change is one a viewer may see.
    static constexpr int videoNoiseTolerance = 6;
    int unchangedTolerance = videoNoiseTolerance;

    std::vector<int> current;
    std::vector<int> next;
    // The entries of one row.
    std::vector<std::uint8_t> indices;

    // The entry nearest to each colour a pixel took, searched among all entries once per colour and
    // kept for the palette it was found in: one table for every 24-bit colour, whose pages the system
    // gives only where colours fall. Shared by copies of the rows.
    struct NearestEntries {
        struct Release {
            void operator()(std::uint16_t* entries) const;
        };
        const GifPalette* palette = nullptr;
        std::size_t colorCount = 0;
        // Entry + 1; 0 while not yet searched.
        std::unique_ptr<std::uint16_t, Release> entries;
    };
    std::shared_ptr<NearestEntries> nearest;
};

// Maps frames to the shared palette of an animation.
namespace GifPaletteQuantizer {

// The image with every opaque pixel replaced by a palette colour, the error spread to its neighbours;
// pixels that are not opaque keep their value. RGBA with premultiplied alpha; none for an empty image.
std::optional<QImage> quantize(const QImage& image, const GifPalette& palette, GifDitherRows& rows);
std::optional<QImage> quantize(const QImage& image, const GifPalette& palette);
// The same mapping done on the image's own pixels, premultiplied ARGB32 or RGBA (other formats are
// converted to RGBA first), so a frame is mapped without a copy. False for an empty image.
bool quantizeInPlace(QImage& image, const GifPalette& palette, GifDitherRows& rows);

// The kernel of both: one row of premultiplied pixels (B, G, R, A when bgra, else R, G, B, A) to palette
// entries, dithered with the error rows. With `shown`, the pixels (same layout) for which the entries
// `indices` holds were chosen: a pixel that is the same there, or within a few levels of it, keeps its
// entry and neither takes nor spreads error; the others get a new one and `shown` their value. Pixels
// that are not opaque get the entry of their value as it is.
void ditherRowToIndices(const std::uint8_t* pixels, std::uint8_t* shown, std::uint8_t* indices, int width, bool bgra, const GifPalette& palette,
    GifDitherRows& rows);
// The entry nearest to the colour (squared distance, the lowest index on a tie), remembered in the rows.
int nearestEntry(int red, int green, int blue, const GifPalette& palette, GifDitherRows& rows);
// Error rows of zero for a frame of this width, and the next row's errors made the current ones.
void resetRows(GifDitherRows& rows, int width);
void advanceRows(GifDitherRows& rows);

}

}
