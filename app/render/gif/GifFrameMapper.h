#pragma once

#include "app/render/gif/GifPalette.h"
#include "app/render/gif/GifPaletteQuantizer.h"

#include <QImage>

namespace kestrovane {

// Maps the frames of an animation, one after another, to the entries of its shared palette. A pixel
// whose colour is (within a few levels) the one its entry was chosen for keeps that entry: what stands
// still on screen stays the same in the file, which stores it as unchanged; dithering every frame
// afresh would let the error of whatever moved spill into it, and a video coder's noise would make it
// flicker from frame to frame. The pixels that changed are dithered (Floyd–Steinberg) among
// themselves. Its buffers are sized by the first frame and kept, so mapping a frame allocates nothing.
class GifFrameMapper {
public:
    // `unchangedTolerance` as the dither rows take it: a video coder's noise by default.
    explicit GifFrameMapper(const GifPalette&, int unchangedTolerance = GifDitherRows::videoNoiseTolerance);

    // The entries of the frame (premultiplied ARGB32 or RGBA; other formats are converted) as an 8-bit
    // indexed image with the palette as its colour table, valid until the next call. A frame of another
    // size than the one before is mapped whole. Null for an empty frame.
    const QImage& map(const QImage& frame);

private:
    const GifPalette& m_palette;
    // The colours the entries of m_indices were chosen for.
    QImage m_shown;
    QImage m_indices;
    GifDitherRows m_rows;
};

}
