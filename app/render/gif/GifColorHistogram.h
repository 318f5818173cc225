#pragma once

#include "app/render/gif/GifPalette.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

class QImage;

namespace kestrovane {

// How often each colour shows in the frames of an animation, every opaque pixel counted, for a palette
// that holds the colours the pictures have: a screen seldom shows more than a few hundred, and a palette
// made of them shows it exactly, with nothing to dither. The counts are one table for every 24-bit
// colour, whose pages the system gives only where colours fall, so its memory is that of the colours
// seen and it never grows with the frames.
class GifColorHistogram {
public:
    GifColorHistogram();

    // Counts the opaque pixels of a premultiplied ARGB32 or RGBA image; other formats are converted.
    void addFrame(const QImage&);
    bool isEmpty() const { return m_total == 0; }

    // At most maxColors colours: every colour seen when there are no more, else a median cut weighted by
    // the counts. The box with the largest squared error is split at the weighted median of its widest
    // channel, and a box becomes the colour that holds more than half its pixels (a flat area, the solid
    // strokes of text), else their mean. None when nothing was counted; throws ExportError::cancelled
    // when isCancelled answers true, which is asked every 16th split.
    std::optional<GifPalette> palette(int maxColors, const std::function<bool()>& isCancelled) const;

private:
    struct Release {
        void operator()(std::uint32_t* counts) const { std::free(counts); }
    };
    std::unique_ptr<std::uint32_t, Release> m_counts;
    std::uint64_t m_total = 0;
};

}
