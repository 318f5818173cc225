#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrovane {

// The colours of a GIF animation, at most 256, with a table that maps any colour to the nearest of
// them in one read: colours are looked up with their low three bits dropped, which keeps the table at
// 32,768 entries and the per-pixel cost of mapping a frame constant.
struct GifPalette {
    std::vector<std::uint8_t> red;
    std::vector<std::uint8_t> green;
    std::vector<std::uint8_t> blue;
    std::vector<std::uint8_t> lookup;

    // None when the arrays are empty, differ in length or hold more than 256 colours.
    static std::optional<GifPalette> make(std::vector<std::uint8_t> red, std::vector<std::uint8_t> green, std::vector<std::uint8_t> blue);

    static constexpr int lookupSize = 32 * 32 * 32;
    static constexpr int lookupIndex(int red, int green, int blue)
    {
        return (red >> 3) * 1024 + (green >> 3) * 32 + (blue >> 3);
    }

    std::size_t colorCount() const { return red.size(); }
    std::uint8_t nearestIndex(int red, int green, int blue) const { return lookup[lookupIndex(red, green, blue)]; }

    bool operator==(const GifPalette&) const = default;
};

}
