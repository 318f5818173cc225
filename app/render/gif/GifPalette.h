#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrovane {

// The colours of a GIF animation, at most 256, with a table that maps any colour to the nearest of
// them in one read: colours are looked up with their low three bits dropped, which keeps the table at
// 32,768 entries and the per-pixel cost of mapping a frame constant. Beside it, a small table of the
// colours themselves: two close colours (the greys of a window and of its sidebar) share a cell, and a
// pixel of either must still get its own entry, or a flat area would come out as the other colour plus
// the dither of the difference.
struct GifPalette {
    std::vector<std::uint8_t> red;
    std::vector<std::uint8_t> green;
    std::vector<std::uint8_t> blue;
    std::vector<std::uint8_t> lookup;
    // Open addressing: 0xFF000000 | 0xRRGGBB of an entry in its slot, 0 in a free one; the first entry
    // of a colour given twice.
    std::vector<std::uint32_t> exactColors;
    std::vector<std::uint8_t> exactIndices;

    // None when the arrays are empty, differ in length or hold more than 256 colours.
    static std::optional<GifPalette> make(std::vector<std::uint8_t> red, std::vector<std::uint8_t> green, std::vector<std::uint8_t> blue);

    static constexpr int lookupSize = 32 * 32 * 32;
    static constexpr int lookupIndex(int red, int green, int blue)
    {
        return (red >> 3) * 1024 + (green >> 3) * 32 + (blue >> 3);
    }

    static constexpr std::uint32_t exactSlots = 512;
    static constexpr std::uint32_t exactSlot(std::uint32_t key) { return (key * 2654435761u) >> 23; }

    std::size_t colorCount() const { return red.size(); }
    std::uint8_t nearestIndex(int red, int green, int blue) const { return lookup[lookupIndex(red, green, blue)]; }
    // The entry of exactly this colour, -1 when no entry has it.
    int exactIndex(int red, int green, int blue) const
    {
        const std::uint32_t key = 0xFF000000u | (static_cast<std::uint32_t>(red) << 16) | (static_cast<std::uint32_t>(green) << 8)
            | static_cast<std::uint32_t>(blue);
        for (std::uint32_t slot = exactSlot(key);; slot = (slot + 1) % exactSlots) {
            if (exactColors[slot] == key)
                return exactIndices[slot];
            if (exactColors[slot] == 0)
                return -1;
        }
    }
    // The entry of exactly this colour when there is one, else the nearest of its cell.
    std::uint8_t indexOf(int red, int green, int blue) const
    {
        const int exact = exactIndex(red, green, blue);
        return exact >= 0 ? static_cast<std::uint8_t>(exact) : nearestIndex(red, green, blue);
    }

    bool operator==(const GifPalette&) const = default;
};

}
