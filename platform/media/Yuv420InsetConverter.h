#pragma once

#include "platform/media/Yuv420Inset.h"

#include <cstddef>
#include <cstdint>

struct SwsContext;

namespace kestrovane {

// Converts the planes of an inset (8-bit 4:2:0, BT.709 limited range, not shifted) into full-range
// BGRA with alpha 255, as the decoder's conversion of the whole picture gives them: each pixel from its
// own luma and its 2 × 2 block's chroma, so converting a part gives that part of the whole. One
// scaler kept from call to call; one thread at a time.
class Yuv420InsetConverter {
public:
    Yuv420InsetConverter() = default;
    ~Yuv420InsetConverter();
    Yuv420InsetConverter(const Yuv420InsetConverter&) = delete;
    Yuv420InsetConverter& operator=(const Yuv420InsetConverter&) = delete;

    // Whether an inset's planes convert exactly: unshifted, and a whole number of the scaler's
    // 16-pixel blocks wide (it gets the last pixels of a ragged row wrong).
    static bool converts(const Yuv420Inset&);
    // Writes the inset's `width` × `height` pixels at `bgra`, rows `bytesPerRow` apart. False when the
    // inset does not convert or the scaler fails.
    bool convert(const Yuv420Inset&, std::uint8_t* bgra, std::size_t bytesPerRow);

private:
    SwsContext* m_scaler = nullptr;
};

}
